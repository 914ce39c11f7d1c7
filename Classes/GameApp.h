#pragma once
// The application object: the engine calls it at launch and when the app goes to the background
// and comes back. Launch picks the asset tier from the screen height, sets the design resolution
// and search paths, creates the game state, loads the saved progress and runs the first scene.
#include "engine/scene/Application.h"

class GameApp : public qe::Application {
public:
    GameApp();
    ~GameApp() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
