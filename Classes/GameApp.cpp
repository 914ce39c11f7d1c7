/*
 * Carries the process from launch to quit and keeps saved progress in step with it. A replay given
 * through setLaunchReplay has to be set before applicationDidFinishLaunching, which reads
 * launchesReplay to decide whether the replay folder is tidied. Launch prepares the view and
 * search paths before building a scene, then loads progress and settings before running it. Going
 * to the background and quitting both save through saveOnLeaving, and an error stop blocks that
 * path.
 */
#include "GameApp.h"

#include <string>

#include "Controls.h"
#include "GameScene.h"
#include "GlobalManager.h"
#include "PlayerSettings.h"
#include "PlatformManager.h"
#include "ReplayPlayback.h"
#include "ReplayShelf.h"
#include "SaveNotice.h"
#include "SoundSettings.h"
#include "StartUpScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Assert.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "GameLogTags.h"
#include "engine/scene/Director.h"
#include "engine/scene/ErrorStop.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"

// One asset tier: the reference screen it was drawn for and its folder.
struct Resource {
    float width;
    float height;
    char directory[100];
};

// A tier serves frames taller than the next smaller tier's height: 384 or less takes SD, 385 to
// 768 takes HD, 769 and up takes HDR.
static Resource smallResource = {568, 384, "SD"};
static Resource mediumResource = {1136, 768, "HD"};
static Resource largeResource = {2272, 1536, "HDR"};

static const float designWidth = 2272;
static const float designHeight = 1536;

GameApp::GameApp() {}

GameApp::~GameApp() {}

void GameApp::initGLContextAttrs() {
    qe::GLContextAttrs glContextAttrs;
    glContextAttrs.red = 8;
    glContextAttrs.green = 8;
    glContextAttrs.blue = 8;
    glContextAttrs.alpha = 8;
    glContextAttrs.depth = 24;
    glContextAttrs.stencil = 8;
    qe::Application::setGLContextAttrs(glContextAttrs);
}

bool GameApp::applicationDidFinishLaunching() {
    qe::Director* director = qe::Director::getInstance();
    qe::View* glview = director->getOpenGLView();
    if (!glview) {
        glview = qe::View::create("Vorrik");
        QE_ASSERT(glview, "no view: the entry point registers a view factory before launch");
        director->setOpenGLView(glview);
    }

    // Expand can show more than the design area on a screen of another shape;
    // GameScene::fillScreen covers that excess.
    glview->setDesignResolutionSize(designWidth, designHeight, qe::ResolutionPolicy::Expand);
    qe::Size frameSize = glview->getFrameSize();

    qe::FileUtils& fileUtils = qe::FileUtils::getInstance();
    Resource* resource;
    if (frameSize.height > mediumResource.height) {
        resource = &largeResource;
    } else if (frameSize.height > smallResource.height) {
        resource = &mediumResource;
    } else {
        resource = &smallResource;
    }
    std::string directory = resource->directory;
    fileUtils.addSearchPath(directory);
    // Relates the tier's art to the 1536-high design: HDR gives 1, HD 768 / 1536 = 0.5, SD 0.25.
    director->setContentScaleFactor(resource->height / designHeight);
    qe::log(qe::LogLevel::Info, gamelog::kApp, "Using %s", resource->directory);
    fileUtils.addSearchPath(directory + "/atlas");

    fileUtils.addSearchPath("spine");
    fileUtils.addSearchPath("particles");
    fileUtils.addSearchPath("UI");
    fileUtils.addSearchPath("audio");

    GlobalManager::getInstance();
    PlatformManager::getInstance();

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    // Built before the save and settings are loaded but run only at the end, so its construction
    // must not depend on either.
    qe::Scene* scene = StartUpScene::createScene();

    GlobalManager* gm = GlobalManager::getInstance();
    // Has to come before the replay clean-up, which spares the replays the loaded save names.
    gm->loadGameState();
    // A watched replay leaves the replay folder as it is.
    if (!launchesReplay) tq::RemoveUncommittedReplays(gm->lastReplay, gm->replaysInSave());
    tq::LoadSettings();
    tq::ApplySoundSettings();
    tq::ApplySettings();
    tq::InstallControls();
    tq::InstallSaveNotice();

    director->runWithScene(scene);
    return true;
}

void GameApp::applicationDidEnterBackground() {
    // A run goes into pause before the loop stops, so the first frame back shows its overlay.
    const auto& stack = qe::Director::getInstance()->getSceneStack();
    // GameScene's factories add the run as the scene's first child, or leave the scene empty if
    // its init fails. Under any other scene the cast gives null and nothing is paused.
    if (!stack.empty() && !stack.back()->getChildren().empty())
        if (auto* game = dynamic_cast<GameScene*>(stack.back()->getChildren()[0])) game->pauseRun();
    qe::Director::getInstance()->stopAnimation();
    qe::AudioEngine::getInstance().pauseBackgroundMusic();
    // A backgrounded app may be ended without notice; save so nuts caught since the last save survive.
    saveOnLeaving(false);
}

void GameApp::applicationWillTerminate() {
    saveOnLeaving(true);
    if (!qe::errorStopRaised()) tq::RememberFullscreen();
}

void GameApp::saveOnLeaving(bool quitting) {
    if (qe::errorStopRaised()) return;  // the save file is not even opened after an error stop
    GlobalManager* gm = GlobalManager::getInstance();
    if (quitting && !gm->hasUnsavedChanges()) return;
    // The save runs first in this test, so it happens in both cases; a failed save in the
    // background returns here without the log line below.
    if (gm->saveGameState() || !quitting) return;
    // The last save of the process: what it could not store is gone, and the log says so once.
    qe::log(qe::LogLevel::Warning, gamelog::kSave, "progress not saved at quit (%s); what changed since the last save is lost",
            qe::KeyValueStore::getInstance().status().reason.c_str());
}

void GameApp::setRecordTarget(const std::string& target) { tq::SetRecordTarget(target); }

// A refused file returns before anything is stored: width and height keep their values and launch
// goes on as an ordinary one.
bool GameApp::setLaunchReplay(const std::string& path, std::string& error, int& width, int& height) {
    std::shared_ptr<tq::ReplayPlayback> replay = tq::ReplayPlayback::load(path, tq::ReplayPlayback::Then::Quit, error);
    if (!replay) return false;
    width = replay->screenWidth();
    height = replay->screenHeight();
    tq::SetLaunchReplay(replay);
    launchesReplay = true;
    return true;
}

// Restarts the loop and the music only; a run paused on the way out stays paused.
void GameApp::applicationWillEnterForeground() {
    qe::Director::getInstance()->startAnimation();
    qe::AudioEngine::getInstance().resumeBackgroundMusic();
}
