#pragma once
// One run of the game: the cannon fires creatures along arcs, the player slides the pillow under them
// and bounces them on to the safe ledge on the right; a fall below the screen ends the run. The layer
// is also the contact listener of its own Box2D world (500 points to the metre, gravity (0, -9)).
#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <vector>

#include "Helpers.h"
#include "engine/scene/Node.h"
#include "engine/ui/UiTree.h"

namespace qe {
struct Control;
class AudioEngine;
class Event;
class EventListenerTouchOneByOne;
class Label;
class Scene;
class SkeletonAnimation;
class Sprite;
class Touch;
namespace ui {
class Button;
}
}  // namespace qe

class Backdrop;
class GlobalManager;
class NutNode;
class PlayerNode;
namespace tq {
class ReplayPlayback;
struct RunRecorder;
}  // namespace tq

// The lines of the arena in design points. Each is tied to the design width, never to the visible
// edge, so the arena has the same size in metres on every screen and scores compare between phones.
struct ArenaLines {
    float rescueX;      // a zumbit passing it is rescued
    float exitX;        // a creature passing it leaves the arena (a fox there explodes)
    float blastX;       // where the escaped fox's explosion shows
    float throwBackX;   // where the thrown-back zumbit starts
    float throwBackY;
    float fallY;        // a creature below it has fallen
    float pillowMinX;   // the pillow's travel, in points of its centre
    float pillowMaxX;
    float hillX;        // the scenery past the right edge starts here; it hides every creature behind it
    static ArenaLines forDesignWidth(float w);
};

class GameScene : public qe::Layer, public b2ContactListener, public qe::ui::UiTreeSource {
public:
    // Builds the layer; nullptr when the base layer fails.
    static GameScene* create();
    // A new scene named "GameScene" with a new GameScene as its only child.
    static qe::Scene* createScene();
    // A scene that plays a recorded run back (ReplayPlayback.h) instead of the player's touches.
    static qe::Scene* createReplayScene(std::shared_ptr<tq::ReplayPlayback> playback);
    ~GameScene() override;

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void update(float dt) override;
    // Places the HUD by the new screen edges and fills the new screen with scenery; the run goes on.
    void onScreenResized() override;

    virtual bool tqTouchBegan(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchEnded(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchMoved(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchCanceled(qe::Touch* touch, qe::Event* event);
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    // The pillow (kind "pillow"), the cannon, the counters and the tutorial hints; the section "arena"
    // (ledges, pillow line and travel, the lines of rescue, exit, fox blast, throw-back and fall, in
    // metres) and the section "run" (score, shots, and each creature's kind and place in metres).
    void describeUi(qe::ui::UiTree& tree) const override;
    void describeEffects(qe::ui::UiTree& tree) const;

    // Arena and frame.
    void createStaticPhysics();
    void updatePhysics(float dt);
    void updateTrampoline(float dt);
    void updateDifficultParams(float dt);
    // Creatures.
    void updatePlayers(float dt);
    void removePlayers();
    void createNewActivePlayer();
    b2Vec2 generateShootForce(bool throwBack);
    void createRippedPlayer();
    // Nuts.
    void createNewNut();
    void updateNuts(float dt);
    void removeNuts();
    // Action callbacks.
    void scoreCallback();
    void plusOneCallback(qe::Node* node);
    void blastCallback(qe::Node* node);
    void tutorialDoneCallback();
    void tutorialNodeCallback(qe::Node* node);
    void nutCallback();
    // Pause: the HUD's button, back, P, a pad's start, focus lost and the background. pauseRun does
    // nothing (false) outside a run in play: before the entering transition ends, or once it ended.
    bool canPause() const;
    bool pauseRun();
    // Only the player resumes (the overlay's button, back, P, start, the main button).
    void resumeRun();
    // From the overlay: leaves for a new menu with no death, best score, result or replay.
    void backToMenu();
    void controlPressed(const qe::Control& control);
    // Shows (or takes back) the question before a quit run: the overlay's buttons give way to it.
    void askQuitRun(bool ask);
    bool quitRunAsked() const;
    // The counters, clock, cannon timer, pillow and creatures in one log line (paused and resumed).
    std::string describeRun() const;

    qe::EventListenerTouchOneByOne* touchListener = nullptr;
    int touchCount = 0;
    qe::AudioEngine* audio = nullptr;
    qe::Layer* backgroundLayer = nullptr;
    qe::Layer* gameLayer = nullptr;
    qe::Layer* hudLayer = nullptr;
    b2World* world = nullptr;
    float elapsedTime = 0;
    float timeScale = 0.5f;
    float shotInterval = 2.0f;
    float pillowSpeedScale = 1.0f;
    int shotIndex = 0;
    float shotAngle = 75;
    bool volleyDone = false;
    int shotCount = 0;
    b2Body* leftCliff = nullptr;
    b2Body* rightCliff = nullptr;
    b2Body* pillowBody = nullptr;
    b2Fixture* pillowSensor = nullptr;
    bool movingRight = false;
    bool braking = true;
    float pillowSpeed = 1.0f;
    qe::Node* pillowNode = nullptr;
    qe::SkeletonAnimation* pillowSkeleton = nullptr;
    qe::Sprite* motorSprite = nullptr;
    qe::SkeletonAnimation* cannonSkeleton = nullptr;
    std::vector<PlayerNode*> players;
    float shotTimer = 0;
    bool ripPending = false;
    std::vector<NutNode*> nutNodes;
    float nutTimer = 0;
    int score = 0;
    int nutsCollected = 0;
    qe::Label* scoreText = nullptr;
    qe::Label* nutText = nullptr;
    int shownScore = -1, shownNuts = -1;  // the values the two counters show now
    qe::SkeletonAnimation* scoreCounter = nullptr;
    qe::SkeletonAnimation* nutCounter = nullptr;
    bool gameOver = false;
    float gameOverTime = 0;
    bool resultShown = false;
    int deathKind = 1;
    bool highScoreCheered = false;
    bool tutorialActive = false;
    int tutorialStep = 0;
    qe::Sprite* tutorialLeft = nullptr;
    qe::Sprite* tutorialRight = nullptr;
    // The words of the run (GameSceneWords.cpp): the goal and its arrow at the burrow while the
    // tutorial shows, the one-time fox hint riding above its fox, and the word of a fall.
    qe::Label* tutorialGoal = nullptr;
    qe::Sprite* goalPointer = nullptr;
    qe::Label* foxHint = nullptr;
    PlayerNode* hintedFox = nullptr;
    qe::Label* missedWord = nullptr;
    qe::Label* replayBadge = nullptr;  // while a recorded run is watched
    bool paused = false;
    qe::ui::Button* pauseButton = nullptr;   // on the HUD
    qe::Layer* pauseLayer = nullptr;         // the overlay while paused, above the three layers
    qe::ui::Button* resumeButton = nullptr;  // on the overlay
    // Scenery for screens of other shapes than the design area's (see docs/screen-fitting.md).
    Backdrop* backdrop = nullptr;
    qe::Sprite* water = nullptr;
    qe::Sprite* glow = nullptr;
    qe::Sprite* sideHill = nullptr;
    qe::Sprite* waterFront = nullptr;
    // The run's seed (one draw from the process stream when the scene is built) and its own stream,
    // which every draw of the run uses: the scene's build, its frames and its touches.
    long runSeed = 0;
    tq::RunRandom runRandom;
    // The frames have begun (the entering transition is over).
    bool stepping = false;
    // A live run records itself; a watched one plays its recording back and records nothing.
    tq::RunRecorder* recorder = nullptr;
    std::shared_ptr<tq::ReplayPlayback> playback;
    // What the run reads and counts into: the player's game state, or a watched run's own copy.
    GlobalManager* state = nullptr;

protected:
    GameScene() = default;
    QE_CREATED_AUTORELEASED;

private:
    // Construction steps, in the order init runs them.
    void createTouchListener();
    void createBackdrop();
    void createPillow();
    void createCannon();
    void createCounters();
    void placeHud();
    void coverPauseDim();
    void fillScreen();
    void createTutorial();
    void createPauseButton();
    void showPauseOverlay();
    // Frame pieces.
    void movePillow(float dt);
    void updateGameOver(float dt);
    void walkPlayer(PlayerNode* player, float dt);
    void updatePointer(PlayerNode* player);
    void rescuePlayer(PlayerNode* player);
    void catchNut(NutNode* nut);
    void tutorialTouchEnded(qe::Vec2 location);
    void createTutorialGoal();
    void placeTutorialGoal();
    void hideTutorialGoal();
    void noticeFox(PlayerNode* fox);
    void followFox();
    void dropFoxHint();
    void showMissed(float x);
    void createReplayBadge();
    void placeReplayBadge();
    // The centre nearest at for a box of half-size half that keeps it whole on the screen.
    static qe::Vec2 insideScreen(qe::Vec2 at, qe::Size half);
    void playEffect(const char* path);
    void deletePlayersAndWorld();
    // At the end of each frame: the digest, and once the run has handed over, its replay.
    void recordFrameEnd();
    // The run's replay written whole and its record kept in memory, for the result scene's commit.
    void keepFinishedRun();
};
