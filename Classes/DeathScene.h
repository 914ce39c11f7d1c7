#pragma once
// The result screen after every run. Built, it settles the books (the death counted, two saves, the
// leaderboard report, the best score raised); then a pile of the earlier dead settles in its own
// Box2D world behind a rushing background, one more zumbit drops on to it and dies on the ground,
// the pile is photographed with a caption and saved, and the panel offers continue, retry and share.
// The layer is its world's contact listener (500 points to the metre, gravity (0, -9)).
#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"

namespace qe {
struct Control;
class AudioEngine;
class Event;
class EventListenerTouchOneByOne;
class PictureSave;
class RenderTexture;
class Scene;
class Sprite;
class Touch;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace qe

class PlayerNode;

class Backdrop;
namespace qe {
class Label;
}

// Shrinks the caption's best score and death total alike when they would run into each other.
void fitCaption(qe::Label* best, qe::Label* deaths);

// A share the device reports back on. It is shared with the completion, which may arrive after the
// scene is gone: the reward is still paid then, only the scene's part of it is skipped.
class DeathScene;
struct DeviceShareState {
    DeathScene* scene = nullptr;
    bool open = false;  // a share sheet is up; one at a time
    bool paid = false;
};

class DeathScene : public qe::Layer, public b2ContactListener {
public:
    // Builds the layer (the whole construction runs); nullptr when the base layer fails.
    static DeathScene* create();
    // A new scene named "DeathScene" with a new DeathScene as its only child; deathKind is the kind of
    // the creature whose fall ended the run (1 zumbit, 3 thrown-back zumbit) and picks the faller.
    static qe::Scene* createScene(int deathKind);
    ~DeathScene() override;

    virtual bool tqTouchBegan(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchEnded(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchMoved(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchCanceled(qe::Touch* touch, qe::Event* event);
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    // Back and the main button press continue, once it shows.
    void controlPressed(const qe::Control& control);
    // Places retry and the score counter by the new edges and fills the new screen.
    void onScreenResized() override;

    // Physics and the kill.
    void createStaticPhysics();
    void createDeadPlayers(int count);
    void updatePhysics(float dt);
    void killPlayer();
    // The panel.
    void createGUI(bool lockRetry);
    // With the panel: "New best!" and the score after a new best, and the nuts the run caught.
    void showRunSummary();
    // Button handlers act on ended only.
    void continueCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    void replayCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    void exitScene();
    void replayScene();
    // The screenshot and sharing.
    void takeScreenshot();
    void screenshotCallback();
    // The handler of the share, Facebook and Twitter buttons, told apart by the sender.
    void shareCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    void shareNutCallback();
    // Where the device has its own share (the browser's share sheet, the desktop's pictures folder),
    // the share button hands the picture over at once and the reward follows the outcome it reports.
    void shareWithDevice();
    void deviceShareFinished(bool completed, const std::string& detail, bool paid);

    // The process's physics backlog: seconds of scaled frame time not yet stepped, shared by every
    // result scene and never reset by one. Exposed for tests.
    static double& physicsBacklog();

    int fallerKind = 0;
    qe::EventListenerTouchOneByOne* touchListener = nullptr;
    qe::AudioEngine* audio = nullptr;
    qe::Layer* backLayer = nullptr;
    qe::Layer* worldLayer = nullptr;
    qe::Layer* guiLayer = nullptr;
    PlayerNode* victim = nullptr;
    b2Body* groundBody = nullptr;
    qe::Node* fallNode = nullptr;
    b2World* world = nullptr;
    float timeScale = 0;
    std::vector<PlayerNode*> deadPlayers;
    float elapsed = 0;
    bool victimSpawned = false;
    bool victimKilled = false;
    bool burstPending = false;
    bool burstDone = false;
    bool newHighScore = false;
    bool shareRewarded = false;
    qe::Sprite* fallBackground = nullptr;
    qe::RenderTexture* screenshot = nullptr;
    float screenshotDelay = 0;
    bool screenshotTaken = false;
    std::string screenshotPath;
    // The photograph's file, written in the background from the moment it is taken; the buttons that
    // use it come when it is done.
    std::unique_ptr<qe::PictureSave> screenshotSave;
    qe::ui::Text* sharePrompt = nullptr;
    qe::ui::Text* shareNotice = nullptr;
    qe::ui::Text* newBestText = nullptr;
    qe::ui::Text* runNutsText = nullptr;
    std::shared_ptr<DeviceShareState> deviceShare;
    qe::ui::Button* continueButton = nullptr;
    qe::ui::Button* retryButton = nullptr;
    qe::ui::Button* shareButton = nullptr;
    qe::ui::Button* facebookButton = nullptr;
    qe::ui::Button* twitterButton = nullptr;
    qe::Node* scoreCounter = nullptr;
    Backdrop* backdrop = nullptr;
    qe::Sprite* darkOverlay = nullptr;

protected:
    DeathScene() = default;
    QE_CREATED_AUTORELEASED;

private:
    // Frame pieces, in the order update runs them.
    void createFragments();
    void scrollBackground(float dt);
    void syncNodes();
    void createVictim();
    // The one commit of the run: the death, the best score and the record, after its replay.
    void saveFinishedRun();
    void createTouchListener();
    void createBackgrounds();
    void placeGUI();
    void coverScreen();
    void playEffect(const char* path);
    void deletePlayersAndWorld();
};
