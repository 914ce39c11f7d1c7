#pragma once
// The first scene: shows the splash and starts decoding the pictures of the menu and a run on the
// decode pool, waits about a second of counted frame time, loads in one frame everything the other
// scenes expect in the engine's caches (shapes, sheets, the crash burst's atlas, the sound effects),
// then starts the music, lets the launch sheet go and hands over to the main menu.
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace qe {
class Scene;
}

class Backdrop;

class StartUpScene : public qe::Layer {
public:
    // Builds the layer; nullptr when the base layer fails.
    static StartUpScene* create();
    // A new scene named "StartUpScene" with a new StartUpScene as its only child.
    static qe::Scene* createScene();

    bool init() override;
    void update(float dt) override;
    // Fills the new screen with the splash.
    void onScreenResized() override;

    // The loading step: run once, in the first frame whose counted time reaches one second.
    void loadResources();
    // Puts what the menu and a run draw together on one page texture (drawn runs only, once).
    static void packRunPage();
    // Queues every picture of the menu and a run on the decode pool, then the shop's atlases; the menu
    // itself queues the large sheets of the scenes it leads to once it is entered.
    void startDecoding();
    // Whether the pictures the menu and a run need are decoded (or on the GPU already).
    bool picturesReady() const;
    // After it: "" when every file the game cannot run without is usable (the shape file with the
    // shapes the game asks for, the sheets, the font, the shop layout), else "<file>: <what is wrong>"
    // for the first one that is not. The caller then raises the error stop.
    std::string checkRequiredFiles();

    bool firstFrame = true;
    bool loaded = false;
    float elapsed = 0;
    std::vector<std::string> neededPictures;  // what the menu waits for
    // "<file>: <the first problem logged>" while the shape file, and then the sheets, were read.
    std::string shapeProblem;
    std::string sheetProblem;
    Backdrop* splash = nullptr;

protected:
    StartUpScene() = default;
    QE_CREATED_AUTORELEASED;
};
