// Construction with the bookkeeping of the run, entering and leaving the stage, and the frame step.
#include "SceneResidency.h"
#include "DeathScene.h"

#include <algorithm>

#include "Backdrop.h"

#include "GlobalManager.h"
#include "Helpers.h"
#include "PlatformManager.h"
#include "PlayerNode.h"
#include "ReplayShelf.h"
#include "SkeletonAnimation.h"
#include "engine/action/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/KeyValueStore.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/Nodes.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"

// Runs the screen shown after a death: a creature falls past a scrolling sky, then the valley with
// the pile of earlier dead appears and one more victim is dropped in. init builds the physics
// world, the layers and the GUI, and also books the death and the score, so creating the scene
// changes the saved game. onEnter adds the falling figure, and update drives the rest by elapsed
// time and a few one-shot flags. Teardown can come from onExit or from the destructor, whichever
// is first.
DeathScene* DeathScene::create() { return qe::createAutoreleased<DeathScene>(); }

// The kind is set after create() has already run init, so init can't depend on fallerKind; onEnter
// is the first to read it here. If creation fails, the scene comes back empty.
qe::Scene* DeathScene::createScene(int deathKind) {
    qe::Scene* scene = qe::Scene::create();
    scene->setName("DeathScene");
    if (DeathScene* layer = DeathScene::create()) {
        layer->fallerKind = deathKind;
        scene->addChild(layer);
    }
    return scene;
}

DeathScene::~DeathScene() {
    // deviceShare points back at this scene, so the link is cut before the scene is gone.
    if (deviceShare) deviceShare->scene = nullptr;
    // A scene that never entered the stage never tore down; its world must not outlive it.
    deletePlayersAndWorld();
}

bool DeathScene::init() {
    if (!qe::Layer::init()) return false;
    tq::EnsureSceneDrawn(tq::SceneKind::Result);
    qe::Size win = qe::Director::getInstance()->getWinSize();
    GlobalManager* gm = GlobalManager::getInstance();
    createTouchListener();
    audio = &qe::AudioEngine::getInstance();
    createStaticPhysics();
    createBackgrounds();

    // The pile shows the earlier dead, so it is counted before this death is. From the death on,
    // everything the books write (the report's rows too) waits for the one commit of saveFinishedRun.
    int pileCount = gm->getDeathCount();
    if (pileCount > 150) pileCount = 150;
    qe::KeyValueStore::getInstance().beginBatch();
    gm->killPlayer();

    elapsed = 0;
    victimSpawned = false;
    scheduleUpdate();

    fallBackground = qe::Sprite::createWithSpriteFrameName("bgFall.png");
    fallBackground->setPosition(win.width / 2, win.height / 2);
    // The scroll moves the texture rectangle, which only tiles with repeat wrapping.
    if (qe::Texture* texture = fallBackground->getTexture()) {
        qe::TexParams params;
        params.minFilter = qe::TexFilter::Linear;
        params.magFilter = qe::TexFilter::Linear;
        params.wrapS = qe::TexWrap::Repeat;
        params.wrapT = qe::TexWrap::Repeat;
        texture->setTexParameters(params);
    }
    worldLayer->addChild(fallBackground, 5);
    coverScreen();

    fallNode = qe::Node::create();
    fallNode->setPosition(win.width / 2, win.height + 300);
    fallNode->runAction(qe::MoveTo::create(1.8f, qe::Vec2(win.width / 2, -300)));
    worldLayer->addChild(fallNode, 6);

    victim = nullptr;
    victimKilled = false;
    burstPending = false;
    burstDone = false;
    timeScale = 1.0f;
    screenshotTaken = false;
    screenshotDelay = 0;
    screenshotPath = "";

    screenshot = qe::RenderTexture::create(1024, 1024);
    screenshot->setPosition(win.width / 2, 512);
    addChild(screenshot, -50);

    int score = gm->lastScore;
    int deaths = gm->getDeathCount();
    newHighScore = gm->getHighScore() < score;
    shareRewarded = false;
    PlatformManager::getInstance()->reportScores(score, deaths);
    gm->insertScore(score);

    static const char* const fallSounds[] = {"fall/putoaa3.wav", "fall/putoaa4.wav", "fall/putoaa11.wav",
                                             "fall/putoaa14.wav", "fall/putoaa1.wav"};
    playEffect(fallSounds[tq::RandInt(0, 4)]);

    createDeadPlayers(pileCount);

    bool lockRetry = true;
    if (gm->getDeathCount() > 3) lockRetry = false;
    if (newHighScore) lockRetry = true;
    createGUI(lockRetry);

    saveFinishedRun();
    audio->setBackgroundMusicVolume(0.1f);
    return true;
}

// The run's replay is already on the disk (GameScene::keepFinishedRun); one commit now holds the
// death, the best score, the run's record and the report's rows, so a kill leaves the run before or
// the run whole. A row that must go with the run (a report waiting to be sent) is added to the store
// before the commitBatch below, and lands with the rest.
void DeathScene::saveFinishedRun() {
    GlobalManager* gm = GlobalManager::getInstance();
    bool stored = gm->saveGameState();
    stored = qe::KeyValueStore::getInstance().commitBatch() && stored;
    // Replays are deleted only once the save no longer names them.
    if (stored) tq::PruneReplays(gm->replaysInSave());
}

void DeathScene::createTouchListener() {
    touchListener = qe::EventListenerTouchOneByOne::create();
    // tqTouchBegan claims every touch, so with swallowing on, none that reaches this layer goes on
    // to listeners behind it.
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](qe::Touch* t, qe::Event* e) { return tqTouchBegan(t, e); };
    touchListener->onTouchMoved = [this](qe::Touch* t, qe::Event* e) { tqTouchMoved(t, e); };
    touchListener->onTouchEnded = [this](qe::Touch* t, qe::Event* e) { tqTouchEnded(t, e); };
    qe::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
}

void DeathScene::createBackgrounds() {
    backLayer = qe::Layer::create();
    addChild(backLayer, 0);
    worldLayer = qe::Layer::create();
    addChild(worldLayer, 0);
    guiLayer = qe::Layer::create();
    addChild(guiLayer, 105);

    // Below the valley the plain dirt above its pebbles goes on: the pebbles touch the bottom edge and
    // would run down the extra room as streaks.
    EdgeBands edges;
    edges.bottom = {48, 96};
    backdrop = Backdrop::create("death_prerender.png", 1.0f, edges);
    backLayer->addChild(backdrop);
}

// The valley going on where the screen reaches past it; the falling sky and the dimming over all of it.
void DeathScene::coverScreen() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    qe::Rect v = tq::VisibleRect();
    backdrop->cover();
    // Twice the distance from the design centre to the farthest visible edge, on each axis.
    float spanX = 2 * std::max(win.width / 2 - v.minX(), v.maxX() - win.width / 2);
    float spanY = 2 * std::max(win.height / 2 - v.minY(), v.maxY() - win.height / 2);
    float side = fallBackground->getContentSize().width;
    // One scale serves both axes, taken from the sprite's width and never under 5. With a width of
    // 256, a span of 1000 would need 3.9 and gets 5, while 1536 gets 6.
    if (side > 0) fallBackground->setScale(std::max(5.0f, std::max(spanX, spanY) / side));
    if (darkOverlay) {
        float dark = darkOverlay->getContentSize().width;
        if (dark > 0) darkOverlay->setScale(std::max(18.0f, std::max(spanX, spanY) / dark));
    }
}

void DeathScene::onScreenResized() {
    coverScreen();
    placeGUI();
}

void DeathScene::onEnter() {
    qe::Layer::onEnter();
    tq::EnterSceneResidency(tq::SceneKind::Result);
    // Other kinds get no figure, and fallNode then moves across the screen empty.
    if (fallerKind != 1 && fallerKind != 3) return;
    auto* faller = qe::SkeletonAnimation::createWithFile("zumbit.json", tq::atlasName("zumbit"), 1.0f);
    faller->setAnimation(0, fallerKind == 1 ? "fall" : "death", true);
    faller->setTimeScale(3.0f);
    fallNode->addChild(faller);
    if (fallerKind == 3) faller->runAction(qe::RepeatForever::create(qe::RotateBy::create(1.0f, 100)));
}

void DeathScene::onExit() {
    deletePlayersAndWorld();
    qe::Layer::onExit();
}

// Can run twice, from onExit and then the destructor: the list is emptied and the pointers are
// nulled, so the second call does nothing. groundBody is only cleared, because the world frees its
// remaining bodies.
void DeathScene::deletePlayersAndWorld() {
    // Records first: each destroys its body, which needs the world.
    for (PlayerNode* p : deadPlayers) delete p;
    deadPlayers.clear();
    victim = nullptr;
    groundBody = nullptr;
    delete world;
    world = nullptr;
}

void DeathScene::update(float dt) {
    // The burst waits for the start of a frame so that it runs outside updatePhysics, as Box2D
    // allows no bodies to be created during a step.
    if (burstPending && !burstDone) {
        burstDone = true;
        createFragments();
    }
    updatePhysics(dt);
    scrollBackground(dt);
    syncNodes();
    elapsed += dt;
    if (elapsed > 2.0f) {
        // The flag isn't set here, so createVictim has to set it, or a new victim would come every
        // frame.
        if (!victimSpawned) createVictim();
        if (fallBackground->isVisible()) fallBackground->setVisible(false);
        timeScale = 0.75f;
    }
    if (victimKilled) {
        // The random factor stretches the wait to between 0.19 and about 0.21 s after the kill. At
        // 60 frames per second that is the 12th or 13th frame.
        screenshotDelay += dt * tq::RandFloat(0.9f, 1.0f);
        if (screenshotDelay > 0.19f && !screenshotTaken) {
            screenshotTaken = true;
            takeScreenshot();
        }
    }
}

bool DeathScene::tqTouchBegan(qe::Touch* touch, qe::Event* event) { return true; }
void DeathScene::tqTouchEnded(qe::Touch* touch, qe::Event* event) {}
void DeathScene::tqTouchMoved(qe::Touch* touch, qe::Event* event) {}
void DeathScene::tqTouchCanceled(qe::Touch* touch, qe::Event* event) {}

void DeathScene::playEffect(const char* path) { audio->playEffect(path, false, 1.0f, 0.0f, 1.0f); }
