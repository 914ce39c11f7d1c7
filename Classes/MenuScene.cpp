// Construction, the frame step, touches and buttons of the main menu.
#include "SceneResidency.h"
#include "MenuScene.h"

#include "RecordsScene.h"

#include "Backdrop.h"

#include "GameLogTags.h"
#include "GameScene.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "InvitePrompt.h"
#include "NutNode.h"
#include "PlatformManager.h"
#include "ShopScene.h"
#include "SoundSettings.h"
#include "GameTexts.h"
#include "PlateButton.h"
#include "PlayerSettings.h"
#include "SettingsPanel.h"
#include "engine/nodes/Nodes.h"
#include "engine/action/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/DeviceServices.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/InputEvent.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "engine/scene/Transition.h"
#include "engine/scene/View.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

MenuScene* MenuScene::create() { return qe::createAutoreleased<MenuScene>(); }

qe::Scene* MenuScene::createScene() {
    qe::Scene* scene = qe::Scene::create();
    scene->setName("MenuScene");
    if (MenuScene* layer = MenuScene::create()) scene->addChild(layer);
    return scene;
}

// The nuts are plain records outside the node tree, so the menu has to delete them itself. Each
// NutNode takes its rootNode off its parent as it goes, which works here because this body runs
// before the base layer's destructor.
MenuScene::~MenuScene() {
    for (NutNode* nut : nutNodes) delete nut;
    nutNodes.clear();
}

// The order matters: update() uses trampoline, nutText and quitHint without null checks, so
// createNodes() comes before scheduleUpdate(). The prompts come last because an InvitePrompt is
// added on top of the finished menu.
bool MenuScene::init() {
    if (!qe::Layer::init()) return false;
    tq::EnsureSceneDrawn(tq::SceneKind::Menu);
    createTouchListener();
    entering = false;
    createNodes();
    moveDirection = 0;
    nutTimer = 0;
    scheduleUpdate();
    audio = &qe::AudioEngine::getInstance();
    audio->setBackgroundMusicVolume(0.1f);
    GlobalManager::getInstance()->saveGameState();
    askForPrompts();
    return true;
}

void MenuScene::createTouchListener() {
    touchListener = qe::EventListenerTouchOneByOne::create();
    // tqTouchBegan accepts every touch, so with swallowing on, a touch that reaches the menu is
    // not passed on to whatever lies behind it.
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](qe::Touch* t, qe::Event* e) { return tqTouchBegan(t, e); };
    touchListener->onTouchMoved = [this](qe::Touch* t, qe::Event* e) { tqTouchMoved(t, e); };
    touchListener->onTouchEnded = [this](qe::Touch* t, qe::Event* e) { tqTouchEnded(t, e); };
    // Connected so a finger the system takes away does not leave the pillow sliding.
    touchListener->onTouchCancelled = [this](qe::Touch* t, qe::Event* e) { tqTouchCanceled(t, e); };
    qe::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
}

// A menu button whose handler is one of the menu's callbacks.
static qe::ui::Button* makeButton(const char* name, const char* normal, const char* pressed, qe::Vec2 at,
                                  qe::ui::Widget::TouchCallback handler) {
    qe::ui::Button* button = qe::ui::Button::create(normal, pressed, normal);
    button->setName(name);
    button->setPosition(at);
    button->addTouchEventListener(std::move(handler));
    return button;
}

// Names given here are keys as well as labels: controlPressed() finds the play and music buttons
// by "playButton" and "musicButton", so a renamed button silently stops answering keys. Members
// such as banner and nutText are kept because later methods move or rewrite them.
void MenuScene::createNodes() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    float W = win.width, H = win.height;
    tq::AlignPoints anchors = tq::GetAlignPointsNonMenu();
    GlobalManager* gm = GlobalManager::getInstance();

    backdrop = Backdrop::create("menuBg.png");
    addChild(backdrop, 0);

    banner = qe::Sprite::createWithSpriteFrameName("menuBanner.png");
    // Anchored by its top edge, so the y set here and in onScreenResized() is where the banner's
    // top sits, 40 points below the screen's.
    banner->setAnchorPoint(qe::Vec2(0.5f, 1.0f));
    banner->setPosition(W / 2, anchors.top.y - 40);
    addChild(banner, 0);

    qe::ui::Text* highScoreText = qe::ui::Text::create(tq::StringFromInt(gm->getHighScore()), "HEADTH__.TTF", 150);
    highScoreText->setName("highScore");
    highScoreText->setTextColor(qe::Color4B(86, 63, 22, 255));
    highScoreText->setAnchorPoint(qe::Vec2(0, 0.5f));
    highScoreText->setPosition(501, 410);
    addChild(highScoreText, 0);

    nutText = qe::ui::Text::create(tq::StringFromInt(gm->getNuts()), "HEADTH__.TTF", 150);
    nutText->setName("nuts");
    nutText->setTextColor(qe::Color4B(86, 63, 22, 255));
    nutText->setAnchorPoint(qe::Vec2(1.0f, 0.5f));
    nutText->setPosition(1950, 404);
    addChild(nutText, 0);

    trampoline = qe::Sprite::createWithSpriteFrameName("trampoline.png");
    trampoline->setAnchorPoint(qe::Vec2(0.5f, 0.95f));
    trampoline->setPosition(W / 2, 250);
    addChild(trampoline, 0);

    using T = qe::ui::TouchEventType;
    addChild(makeButton("playButton", "playBtn.png", "playBtn_sel.png", qe::Vec2(W / 2, H / 2),
                        [this](qe::Ref* s, T t) { playCallback(s, t); }), 0);
    addChild(makeButton("shopButton", "shopBtn.png", "shopBtn_sel.png", qe::Vec2(W / 2 - 30, H / 2 - 300),
                        [this](qe::Ref* s, T t) { shopCallback(s, t); }), 0);
    addChild(makeButton("scoreButton", "scoreBtn.png", "scoreBtn_sel.png", qe::Vec2(W / 2 - 750, H / 2 - 185),
                        [this](qe::Ref* s, T t) { gamecenterCallback(s, t); }), 0);
    // The picture shows the saved music state from the start; musicCallback() swaps the same two
    // pictures afterwards. Normal and pressed share one picture, so a press does not look like a
    // change of state.
    const char* music = gm->musicOn ? "musicBtn.png" : "musicBtn_dis.png";
    addChild(makeButton("musicButton", music, music, qe::Vec2(W / 2 + 600, H / 2 - 185),
                        [this](qe::Ref* s, T t) { musicCallback(s, t); }), 0);
    qe::ui::Button* sfx = tq::CreateSfxButton();
    sfx->setPosition(W / 2 + 860, H / 2 - 185);
    sfx->addTouchEventListener([this](qe::Ref* s, T t) { sfxCallback(s, t); });
    addChild(sfx, 0);

    settingsButton =
        tq::CreatePlateButton("settingsButton", texts::kSettings, qe::Size(520, 190), 72, [this] { openSettings(); });
    addChild(settingsButton, 0);
    placeSettingsButton();

    quitHint = qe::Label::createWithTTF("Press back again to quit", "HEADTH__.TTF", 80);
    quitHint->setPosition(W / 2, H / 2 + 300);
    quitHint->setVisible(false);
    addChild(quitHint, 1);
}

void MenuScene::onEnter() {
    qe::Layer::onEnter();
    // Also when the shop over it closes: the shop's backdrop goes, a run's comes back.
    tq::EnterSceneResidency(tq::SceneKind::Menu);
}

// In the screen's top right corner, whatever its shape.
void MenuScene::placeSettingsButton() {
    tq::AlignPoints corner = tq::GetAlignPointsNonMenu();
    // The position is the button's centre: 40 is the margin, 260 and 95 are half of the 520 by 190
    // size given in createNodes(). With the corner at (2000, 1500) the centre is (1700, 1365), and
    // the right and top edges lie at 1960 and 1460. A new button size needs new halves here.
    settingsButton->setPosition(corner.topRight.x - 40 - 260, corner.topRight.y - 40 - 95);
}

void MenuScene::onScreenResized() {
    backdrop->cover();
    placeSettingsButton();
    // The panel and the prompt are children just while they are open, so they are looked up by
    // name at each resize; when one is closed the cast gives null and the step is skipped.
    if (auto* panel = dynamic_cast<SettingsPanel*>(getChildByName("settingsPanel"))) panel->onScreenResized();
    // A banner flying away for the entry sequence keeps its way.
    if (!entering) banner->setPositionY(tq::GetAlignPointsNonMenu().top.y - 40);
    if (auto* prompt = dynamic_cast<InvitePrompt*>(getChildByName("invitePrompt"))) prompt->fitScreen();
}

void MenuScene::askForPrompts() {
    GlobalManager* gm = GlobalManager::getInstance();
    // Both counters are reset before the request goes out, since no answer comes back to tell
    // whether the player accepted. The follow prompt needs a count of at least 5.
    if (gm->runsSinceFollow > 4) {
        gm->runsSinceFollow = 0;
        PlatformManager::getInstance()->followOnTwitter();
    }
    if (gm->runsSinceInvite > 2) {
        // Starting below zero spaces repeats out: from -10 the counter needs thirteen steps of one
        // to reach 3 and pass the test again, against three steps from zero.
        gm->runsSinceInvite = -10;
        if (qe::DeviceServices::getInstance().canShareLink()) {
            // The device shares the link itself: the pop-up is the game's own, over the menu.
            qe::log(qe::LogLevel::Info, gamelog::kPlatform, "invite pop up has been called");
            if (InvitePrompt* prompt = InvitePrompt::create()) addChild(prompt, 20000);
        } else {
            PlatformManager::getInstance()->inviteFriendsOnFB();
        }
    }
}

void MenuScene::update(float dt) {
    float W = qe::Director::getInstance()->getWinSize().width;
    // Only x is changed before the position is written back. The y is kept as found, so the
    // downward slide started by enterGame() is not undone by this per-frame write.
    qe::Vec2 p = trampoline->getPosition();
    // The speed is 200 * 6.25 = 1250 points per second, scaled by dt to be independent of the
    // frame rate: a frame of 0.016 s moves the pillow 20 points.
    if (moveDirection == 2) p.x = p.x - (dt * 200) * 6.25f;
    if (moveDirection == 1) p.x = p.x + (dt * 200) * 6.25f;
    // The centre stays between 300 and W - 300. From x = 310, a 20-point step left gives 290,
    // which is put back to 300.
    if (p.x < 300) p.x = 300;
    if (p.x > W - 300) p.x = W - 300;
    trampoline->setPosition(p);
    // Runs after the pillow has its position for this frame and before the balance text is
    // refreshed, so a change the nuts make to the balance shows in the same frame.
    updateNuts(dt);
    if (quitHintTime > 0) {
        quitHintTime -= dt;
        if (quitHintTime <= 0) quitHint->setVisible(false);
    }
    // The balance is read afresh each frame instead of being announced, so nuts spent in the shop
    // show as soon as the menu updates again.
    nutText->setString(tq::StringFromInt(GlobalManager::getInstance()->getNuts()));
}

bool MenuScene::tqTouchBegan(qe::Touch* touch, qe::Event* event) {
    float W = qe::Director::getInstance()->getWinSize().width;
    // 2 means left, 1 right and 0 standing still, as update() reads them. The exact middle counts
    // as right: with W = 2000, x = 999 gives 2 and x = 1000 gives 1.
    moveDirection = touch->getLocation().x < W / 2 ? 2 : 1;
    return true;
}

void MenuScene::tqTouchEnded(qe::Touch* touch, qe::Event* event) { moveDirection = 0; }

// The direction is chosen when the finger lands; dragging it across the middle does not turn the
// pillow round.
void MenuScene::tqTouchMoved(qe::Touch* touch, qe::Event* event) {}

void MenuScene::tqTouchCanceled(qe::Touch* touch, qe::Event* event) { moveDirection = 0; }

void MenuScene::playClick() { audio->playEffect("menu/nappi1.wav", false, 1.0f, 0.0f, 1.0f); }

void MenuScene::playCallback(qe::Ref* sender, qe::ui::TouchEventType type) {
    // The handler is told of other phases of a touch too. Acting on ENDED alone gives one click
    // and one start per tap; the other button callbacks begin with the same test.
    if (type != qe::ui::TouchEventType::ENDED) return;
    playClick();
    enterGame();
}

// entering lets the start happen once: a second press in the half second before the scene change
// would otherwise queue another replacement. While it is set, the settings and back do nothing
// either, and it is not cleared again because this menu is about to be replaced.
void MenuScene::enterGame() {
    if (entering) return;
    entering = true;
    if (tq::Settings().reducedMotion) {
        // Reduced motion: the banner and the trampoline fade where they stand instead of sliding away.
        banner->runAction(qe::FadeOut::create(0.5f));
        trampoline->runAction(qe::FadeOut::create(0.5f));
    } else {
        banner->runAction(qe::MoveBy::create(0.5f, qe::Vec2(0, 1000)));
        trampoline->runAction(qe::MoveTo::create(0.5f, qe::Vec2(trampoline->getPositionX(), -200)));
    }
    // The delay equals the 0.5 s of the banner and trampoline actions, so the game scene is built
    // once they have finished. Change these durations together.
    runAction(qe::Sequence::create(qe::DelayTime::create(0.5f), qe::CallFunc::create([this] { animationCallback(); })));
}

void MenuScene::animationCallback() {
    qe::Director::getInstance()->replaceScene(qe::TransitionCrossFade::create(0.5f, GameScene::createScene()));
}

void MenuScene::shopCallback(qe::Ref* sender, qe::ui::TouchEventType type) {
    if (type != qe::ui::TouchEventType::ENDED) return;
    playClick();
    // Pushed, not replaced: this menu stays alive under the shop with its nuts and nodes, and
    // onEnter() runs again when the shop closes.
    qe::Director::getInstance()->pushScene(ShopScene::createScene());
}

void MenuScene::gamecenterCallback(qe::Ref* sender, qe::ui::TouchEventType type) {
    if (type != qe::ui::TouchEventType::ENDED) return;
    playClick();
#if defined(__ANDROID__) || defined(QM_USE_JNI)
    PlatformManager::getInstance()->showGameCenter();
#else
    // The desktop and the browser have no platform leaderboard to show: their own records screen.
    if (entering) return;
    // The same flag enterGame() uses, so a run that is already starting is not overtaken by the
    // records screen, and play, settings and back are ignored once this replacement is under way.
    entering = true;
    qe::Director::getInstance()->replaceScene(RecordsScene::createScene());
#endif
}

void MenuScene::musicCallback(qe::Ref* sender, qe::ui::TouchEventType type) {
    if (type != qe::ui::TouchEventType::ENDED) return;
    playClick();
    GlobalManager* gm = GlobalManager::getInstance();
    // If the sender is not a button the cast gives null; the music still switches and is saved,
    // and just the picture is left as it was.
    auto* button = dynamic_cast<qe::ui::Button*>(sender);
    if (!gm->musicOn) {
        gm->musicOn = true;
        audio->playBackgroundMusic("bgMusic.mp3", true);
        if (button) button->loadTextures("musicBtn.png", "musicBtn.png", "musicBtn.png");
    } else {
        gm->musicOn = false;
        audio->stopBackgroundMusic(false);
        if (button) button->loadTextures("musicBtn_dis.png", "musicBtn_dis.png", "musicBtn_dis.png");
    }
    gm->saveGameState();
}

void MenuScene::sfxCallback(qe::Ref* sender, qe::ui::TouchEventType type) {
    if (type != qe::ui::TouchEventType::ENDED) return;
    tq::SetSfxOn(!GlobalManager::getInstance()->sfxOn);
    playClick();  // heard when the effects have just come on
    tq::DressSfxButton(dynamic_cast<qe::ui::Button*>(sender));
}

void MenuScene::openSettings() {
    // The child named "settingsPanel" is the sole sign that the settings are open, so there is no
    // separate flag to keep in step when the panel goes away.
    if (getChildByName("settingsPanel") || entering) return;
    if (SettingsPanel* panel = SettingsPanel::create()) addChild(panel, 20000);
}

void MenuScene::controlPressed(const qe::Control& c) {
    using K = qe::Control::Kind;
    // Over the settings, back is its back button and nothing else reaches the menu.
    if (getChildByName("settingsPanel")) {
        if (c.kind == K::Back)
            if (auto* back = dynamic_cast<qe::ui::Button*>(getChildByName("settingsPanel")->getChildByName("settingsBack")))
                back->press();
        return;
    }
    if (c.kind == K::Main) {
        if (auto* play = dynamic_cast<qe::ui::Button*>(getChildByName("playButton"))) play->press();
    } else if (c.kind == K::Mute) {
        // Nothing is switched here: the two buttons are just redrawn to match the current sound
        // state.
        tq::DressMusicButton(dynamic_cast<qe::ui::Button*>(getChildByName("musicButton")));
        tq::DressSfxButton(dynamic_cast<qe::ui::Button*>(getChildByName("sfxButton")));
    } else if (c.kind == K::Back) {
        // On a phone (or a browser page) back leaves the game through the system, not from here.
        qe::View* view = qe::Director::getInstance()->getOpenGLView();
        if (!view || !view->canQuitFromGame() || entering) return;
        // The first back sets 2 s and shows the hint. A second one 1.5 s later finds 0.5 s left,
        // so it saves and then ends the game; after 2.5 s update() has already hidden the hint,
        // and the press counts as a first one again.
        if (quitHintTime > 0) {
            GlobalManager::getInstance()->saveGameState();
            qe::Director::getInstance()->end();
            return;
        }
        quitHintTime = 2.0f;
        quitHint->setVisible(true);
    }
}
