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
    // The window closed, a quit signal, the runner's quit or its last frame: the progress is saved.
    void applicationWillTerminate() override;

private:
    // The one place that saves because the app is leaving (background or quit); always when going to
    // the background, on quitting only when something changed since the last load or save.
    // After an error stop nothing saves (GlobalManager::saveGameState asks qe::errorStopRaised).
    void saveOnLeaving(bool onlyIfChanged);
};
