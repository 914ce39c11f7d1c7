// Construction, the frame step, the end of the run and the teardown of the game scene.
#include "SceneResidency.h"
#include "GameScene.h"

#include "Backdrop.h"

#include <algorithm>
#include <ctime>

#include "DeathScene.h"
#include "GlobalManager.h"
#include "PlayerSettings.h"
#include "SettingsPanel.h"
#include "Helpers.h"
#include "NutNode.h"
#include "PlayerNode.h"
#include "ReplayPlayback.h"
#include "ReplayShelf.h"
#include "RunRecorder.h"
#include "SkeletonAnimation.h"
#include "engine/action/Actions.h"
#include "engine/base/DeviceServices.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Assert.h"
#include "engine/nodes/Nodes.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "engine/scene/Transition.h"
#include "engine/ui/Button.h"


GameScene* GameScene::create() { return qe::createAutoreleased<GameScene>(); }

qe::Scene* GameScene::createScene() {
    qe::Scene* scene = qe::Scene::create();
    scene->setName("GameScene");
    if (GameScene* layer = GameScene::create()) scene->addChild(layer);
    return scene;
}

qe::Scene* GameScene::createReplayScene(std::shared_ptr<tq::ReplayPlayback> playback) {
    qe::Scene* scene = qe::Scene::create();
    scene->setName("GameScene");
    playback->begin();
    auto* layer = new GameScene;
    layer->playback = playback;
    if (!layer->init()) {
        delete layer;
        playback->abandon();
        return scene;
    }
    layer->autorelease();
    playback->attach(layer);
    scene->addChild(layer);
    return scene;
}

GameScene::~GameScene() {
    delete recorder;
    recorder = nullptr;
    if (playback) playback->abandon();
    // A scene that never entered the stage never tore down; its world must not outlive it.
    deletePlayersAndWorld();
    for (NutNode* nut : nutNodes) delete nut;
    nutNodes.clear();
}

bool GameScene::init() {
    if (!qe::Layer::init()) return false;
    // A watched run counts into a state of its own; only the player's is ever saved.
    state = playback ? &playback->watched : GlobalManager::getInstance();
    // The run's one draw from the process stream; every draw of the run comes from its own stream, so
    // the seed (and the run's input) fixes the whole run.
    tq::EnsureSceneDrawn(tq::SceneKind::Run);
    runSeed = playback ? playback->start().seed : tq::DrawRunSeed();
    runRandom = tq::SeedRunRandom(runSeed);
    tq::RunRandomScope draws(&runRandom);
    if (!playback) recorder = new tq::RunRecorder(*this);
    // A watched run takes its touches from the recording only.
    if (!playback) createTouchListener();
    touchCount = 0;
    audio = &qe::AudioEngine::getInstance();

    backgroundLayer = qe::Layer::create();
    gameLayer = qe::Layer::create();
    hudLayer = qe::Layer::create();
    addChild(backgroundLayer, 0);
    addChild(gameLayer, 0);
    addChild(hudLayer, 0);

    createStaticPhysics();
    createBackdrop();
    createPillow();
    createCannon();
    createCounters();
    createPauseButton();

    elapsedTime = 0;
    timeScale = 0.5f;
    shotInterval = 2.0f;
    pillowSpeedScale = 1.0f;
    shotIndex = tq::RandInt(0, 5);
    shotAngle = 75;
    volleyDone = false;
    shotCount = 0;
    shotTimer = shotInterval * 0.75f;
    ripPending = false;
    nutTimer = 0;
    score = 0;
    nutsCollected = 0;
    gameOver = false;
    gameOverTime = 0;
    resultShown = false;
    deathKind = 1;
    highScoreCheered = false;

    audio->setBackgroundMusicVolume(0.25f);
    state->runsSinceFollow += 1;
    state->runsSinceInvite += 1;
    if (!playback) state->countRun();

    createTutorial();
    return true;
}

void GameScene::createTouchListener() {
    touchListener = qe::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    using P = qe::RecordedTouch::Phase;
    touchListener->onTouchBegan = [this](qe::Touch* t, qe::Event* e) {
        if (recorder) recorder->touch(P::Began, *t);
        tq::RunRandomScope draws(&runRandom);
        return tqTouchBegan(t, e);
    };
    touchListener->onTouchMoved = [this](qe::Touch* t, qe::Event* e) {
        if (recorder) recorder->touch(P::Moved, *t);
        tq::RunRandomScope draws(&runRandom);
        tqTouchMoved(t, e);
    };
    touchListener->onTouchEnded = [this](qe::Touch* t, qe::Event* e) {
        if (recorder) recorder->touch(P::Ended, *t);
        tq::RunRandomScope draws(&runRandom);
        tqTouchEnded(t, e);
    };
    // Connected so a finger the system takes away is not counted as held for the rest of the run.
    touchListener->onTouchCancelled = [this](qe::Touch* t, qe::Event* e) {
        if (recorder) recorder->touch(P::Cancelled, *t);
        tq::RunRandomScope draws(&runRandom);
        tqTouchCanceled(t, e);
    };
    qe::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
}

void GameScene::createBackdrop() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    qe::Vec2 centre(win.width / 2, win.height / 2);

    // The picture, going on wherever the screen reaches past the design area. On the right only the
    // grass and hill beyond the burrow may go on (the side hill covers the rest of the room there).
    EdgeBands edges;
    edges.right = {0, 10};
    backdrop = Backdrop::create("background_prerender_hd.png", 1.0f, edges);
    backgroundLayer->addChild(backdrop, 0);

    water = qe::Sprite::createWithSpriteFrameName("background_prerender_water1.png");
    water->setPosition(centre);
    water->setScale(2.0f);
    water->setOpacity(160);
    backgroundLayer->addChild(water, 0);
    qe::Animation* waves = qe::Animation::createWithSpriteFrameNames(
        {"background_prerender_water1.png", "background_prerender_water2.png"}, 0.5f);
    // Without its frames the animation would last no time at all, and repeating it would never end.
    if (waves && !waves->getFrames().empty()) water->runAction(qe::RepeatForever::create(qe::Animate::create(waves)));

    glow = qe::Sprite::createWithSpriteFrameName("bgGlow.png");
    glow->setPosition(centre);
    glow->setScale(4.0f);
    glow->setOpacity(0);
    backgroundLayer->addChild(glow, 0);
    glow->runAction(qe::RepeatForever::create(
        qe::Sequence::create(qe::FadeTo::create(3, 0), qe::FadeTo::create(3, 150))));

    // In front of the play field, both beyond the design area: they hide where creatures leave the
    // arena on wider or taller screens than the design's.
    sideHill = qe::Sprite::createWithSpriteFrameName("sideHill.png");
    sideHill->setAnchorPoint(qe::Vec2(0, 0));
    gameLayer->addChild(sideHill, 150);
    waterFront = qe::Sprite::createWithSpriteFrameName("waterFront.png");
    waterFront->setAnchorPoint(qe::Vec2(0.5f, 1));
    gameLayer->addChild(waterFront, 150);
    fillScreen();
}

// The lowest the end-of-run slide lifts the backdrop and the play field above the screen's bottom.
static const float kSlide = 256;

void GameScene::fillScreen() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    qe::Rect v = tq::VisibleRect();
    backdrop->cover(kSlide);
    // The animated water and the glow are stretched: they have no edges to continue.
    water->setScaleX(std::max(2.0f, 2.0f * v.size.width / win.width));
    water->setScaleY(std::max(2.0f, 2.0f * v.size.height / win.height));
    glow->setScaleX(std::max(4.0f, 4.0f * v.size.width / win.width));
    glow->setScaleY(std::max(4.0f, 4.0f * v.size.height / win.height));

    ArenaLines lines = ArenaLines::forDesignWidth(win.width);
    qe::Size hill = sideHill->getContentSize();
    sideHill->setPosition(lines.hillX, 0);
    if (hill.width > 0 && hill.height > 0) {
        sideHill->setScaleX(std::max(1.0f, (v.maxX() - lines.hillX) / hill.width));
        sideHill->setScaleY(std::max(1.0f, v.maxY() / hill.height));
    }
    sideHill->setVisible(v.maxX() > lines.hillX);

    // The water reaches from below the screen (and the slide) to a little above the fall line.
    float below = -v.minY();
    float top = lines.fallY + std::min(60.0f, below);
    qe::Size front = waterFront->getContentSize();
    waterFront->setPosition(win.width / 2, top);
    if (front.width > 0 && front.height > 0) {
        waterFront->setScaleX(std::max(2.0f, v.size.width / front.width));
        waterFront->setScaleY(std::max(2.0f, (top - (v.minY() - kSlide)) / front.height));
    }
    waterFront->setVisible(below > 0);
}

// One counter: the dice skeleton with its digits above and its base picture below.
static qe::SkeletonAnimation* makeCounter(qe::Node* hud, qe::Vec2 at, const char* base, qe::Label** text) {
    auto* counter = qe::SkeletonAnimation::createWithFile("dice.json", tq::atlasName("dice"), 1);
    counter->setScale(0.75f);
    counter->setPosition(at);
    hud->addChild(counter, 0);
    *text = qe::Label::createWithTTF("0", "HEADTH__.TTF", 100);
    (*text)->setPosition(0, -15);
    counter->addChild(*text, 1);
    qe::Sprite* back = qe::Sprite::createWithSpriteFrameName(base);
    back->setAnchorPoint(qe::Vec2(1, 0.5f));
    back->setPosition(0, 0);
    counter->addChild(back, -1);
    return counter;
}

void GameScene::createCounters() {
    scoreCounter = makeCounter(hudLayer, qe::Vec2(0, 0), "vorCounterBase.png", &scoreText);
    nutCounter = makeCounter(hudLayer, qe::Vec2(0, 0), "acoCounterBase.png", &nutText);
    scoreText->setName("score");
    nutText->setName("nuts");
    placeHud();
}

// The HUD hangs from the screen's edges: the counters from the top-right corner, the tutorial hints
// from the bottom corners.
void GameScene::placeHud() {
    tq::AlignPoints a = tq::GetAlignPointsNonMenu();
    scoreCounter->setPosition(a.topRight.x - 120, a.top.y - 120);
    nutCounter->setPosition(a.topRight.x - 440, a.top.y - 120);
    if (pauseButton) pauseButton->setPosition(qe::Vec2(a.topLeft.x + 40, a.topLeft.y - 40));
    if (tutorialLeft) tutorialLeft->setPosition(a.bottomLeft);
    if (tutorialRight) tutorialRight->setPosition(a.bottomRight);
    placeTutorialGoal();
    placeReplayBadge();
}

void GameScene::onScreenResized() {
    placeHud();
    fillScreen();
    coverPauseDim();
    if (pauseLayer)
        if (auto* panel = dynamic_cast<SettingsPanel*>(pauseLayer->getChildByName("settingsPanel"))) panel->onScreenResized();
}

void GameScene::onEnter() {
    qe::Layer::onEnter();
    tq::EnterSceneResidency(playback ? tq::SceneKind::WatchedRun : tq::SceneKind::Run);
}

void GameScene::onEnterTransitionDidFinish() {
    qe::Layer::onEnterTransitionDidFinish();
    scheduleUpdate();
    stepping = true;
    // A run is playing: the screen must not dim under the player's thumbs.
    qe::DeviceServices::getInstance().setKeepAwake(true);
}

void GameScene::update(float dt) {
    tq::RunRandomScope draws(&runRandom);
    if (recorder) recorder->frame(dt);
    updatePhysics(dt);
    updateTrampoline(dt);
    updateNuts(dt);
    if (gameOver) updateGameOver(dt);
    updateDifficultParams(dt);
    // The counters are formatted only when their value changes.
    if (score != shownScore) {
        scoreText->setString(tq::StringFromInt(score));
        shownScore = score;
    }
    if (nutsCollected != shownNuts) {
        nutText->setString(tq::StringFromInt(nutsCollected));
        shownNuts = nutsCollected;
    }
    if (score > state->getHighScore() && !highScoreCheered) {
        highScoreCheered = true;
        playEffect("hiscore/highscore1.wav");
    }
    recordFrameEnd();
}

void GameScene::recordFrameEnd() {
    const bool handedOver = gameOver && resultShown;
    // After the hand-over the recorder is gone (keepFinishedRun).
    if (recorder) recorder->frameDone(*this);
    if (playback) {
        playback->frameDone(*this);
        if (handedOver) playback->finish(tq::ReplayPlayback::End::HandedOver);
    }
}

// The replay reaches the disk whole before the result scene's one commit counts the death, so a kill
// in between leaves a replay the save does not name, which the next start removes.
void GameScene::keepFinishedRun() {
    if (!recorder) return;
    GlobalManager* gm = GlobalManager::getInstance();
    int numberedAbove = 0;
    for (int n : gm->replaysInSave()) numberedAbove = std::max(numberedAbove, n);
    std::string kept = recorder->finish(*this, numberedAbove);
    delete recorder;
    recorder = nullptr;
    RunRecord record;
    record.score = score;
    record.nuts = nutsCollected;
    record.deathKind = deathKind;
    record.at = static_cast<int>(std::time(nullptr));
    record.replay = tq::ReplayNumber(kept);
    gm->recordFinishedRun(record);
}

void GameScene::updateGameOver(float dt) {
    // The screen slides up to the water as the run ends; with reduced motion it stays, and the fade
    // to the result is the only change.
    if (gameOverTime == 0 && !tq::Settings().reducedMotion) {
        backgroundLayer->runAction(qe::EaseIn::create(qe::MoveBy::create(0.5f, qe::Vec2(0, 256)), 2.0f));
        gameLayer->runAction(qe::EaseIn::create(qe::MoveBy::create(0.5f, qe::Vec2(0, 256)), 2.0f));
    }
    gameOverTime += dt;
    if (gameOverTime > 0.5f && !resultShown) {
        resultShown = true;
        // A watched run ends here: no result scene, and what it counted stays in its own state.
        if (playback) return;
        keepFinishedRun();
        state->lastScore = score;
        state->lastNuts = nutsCollected;
        qe::Director::getInstance()->replaceScene(
            qe::TransitionFade::create(0.5f, DeathScene::createScene(deathKind)));
    }
}

void GameScene::onExit() {
    qe::DeviceServices::getInstance().setKeepAwake(false);
    // A scene pushed over a run leaves the run on the director's stack, but the run's world and
    // creatures go here: popping back would return to a run without them. Pause inside the run
    // (its pause layer) instead of pushing a scene over it.
    const auto& stack = qe::Director::getInstance()->getSceneStack();
    QE_ASSERT(std::find(stack.begin(), stack.end(), getScene()) == stack.end(),
              "no scene may be pushed over a run: it would lose its world");
    deletePlayersAndWorld();
    qe::Layer::onExit();
}

void GameScene::deletePlayersAndWorld() {
    for (PlayerNode* p : players) delete p;
    players.clear();
    delete world;
    world = nullptr;
}

void GameScene::playEffect(const char* path) { audio->playEffect(path, false, 1.0f, 0.0f, 1.0f); }
