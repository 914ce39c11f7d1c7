#pragma once
// The application object: the engine calls it at launch and when the app goes to the background
// and comes back. Launch picks the asset tier from the screen height, sets the design resolution
// and search paths, creates the game state, loads the saved progress and runs the first scene.
#include <string>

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

    // --record: every finished run is also written to target (a file: the last run; a folder ending
    // in '/': each run as run-N.qmr).
    void setRecordTarget(const std::string& target);
    // --replay: after loading, the game plays the recorded run instead of the menu and then ends.
    // False with one line of reason when the file is refused; width and height get the screen it was
    // played on (0 when it does not say).
    bool setLaunchReplay(const std::string& path, std::string& error, int& width, int& height);

private:
    // The one place that saves because the app is leaving (background or quit); always when going to
    // the background, on quitting only when something changed since the last load or save, and a
    // save at quit that fails is logged. After an error stop nothing saves
    // (GlobalManager::saveGameState asks qe::errorStopRaised).
    void saveOnLeaving(bool quitting);
    bool launchesReplay = false;
};
