// Construction of the shop, the layout and its item buttons, the catalogue mapping and the frame step.
#include "SceneResidency.h"
#include "ShopScene.h"

#include "Backdrop.h"

#include <algorithm>

#include "GlobalManager.h"
#include "Helpers.h"
#include "ShopSceneCatalogue.h"
#include "SkeletonAnimation.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "GameLogTags.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

// The order in which the item buttons are given their empty label and their handler.
static const char* const itemButtons[] = {
    "BTN_pillow_normal", "BTN_pillow_india",  "BTN_pillow_dino", "BTN_cannon_normal",
    "BTN_cannon_rainbow", "BTN_cannon_cannon", "BTN_push_normal", "BTN_push_firex",
    "BTN_push_proto",    "BTN_push_whistle",  "BTN_push_missile", "BTN_push_cloud",
};
// The order in which owned items are dressed.
static const char* const unlockOrder[] = {
    "BTN_pillow_normal", "BTN_pillow_india",  "BTN_pillow_dino", "BTN_cannon_normal",
    "BTN_cannon_cannon", "BTN_cannon_rainbow", "BTN_push_normal", "BTN_push_firex",
    "BTN_push_proto",    "BTN_push_whistle",  "BTN_push_missile", "BTN_push_cloud",
};

ShopScene* ShopScene::create() { return qe::createAutoreleased<ShopScene>(); }

// When the layer cannot be built, the scene is still returned, just without a child.
qe::Scene* ShopScene::createScene() {
    qe::Scene* scene = qe::Scene::create();
    scene->setName("ShopScene");
    if (ShopScene* layer = ShopScene::create()) scene->addChild(layer);
    return scene;
}

ShopScene::~ShopScene() {}

bool ShopScene::init() {
    if (!qe::Layer::init()) return false;
    tq::EnsureSceneDrawn(tq::SceneKind::Shop);
    createTouchListener();
    audio = &qe::AudioEngine::getInstance();
    backdrop = Backdrop::create("shopBg.png");
    addChild(backdrop, 0);
    createBaseGUI();
    pendingItem = "";
    createPreviews();
    reloadSelected();
    createControls();
    createItemInfo();
    placeControls();
    scheduleUpdate();
    return true;
}

void ShopScene::createTouchListener() {
    touchListener = qe::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](qe::Touch* t, qe::Event* e) { return tqTouchBegan(t, e); };
    touchListener->onTouchMoved = [this](qe::Touch* t, qe::Event* e) { tqTouchMoved(t, e); };
    touchListener->onTouchEnded = [this](qe::Touch* t, qe::Event* e) { tqTouchEnded(t, e); };
    qe::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
}

// The previews are made without a chosen skin here; reloadSelected sets it, now and after each
// selection.
void ShopScene::createPreviews() {
    cannonPreview = qe::SkeletonAnimation::createWithFile("cannons.json", tq::atlasName("cannons"), 1.0f);
    pillowPreview = qe::SkeletonAnimation::createWithFile("pillows.json", tq::atlasName("pillows"), 1.0f);
    motorPreview = qe::SkeletonAnimation::createWithFile("motors.json", tq::atlasName("motors"), 1.0f);
    addChild(cannonPreview, 0);
    addChild(pillowPreview, 0);
    addChild(motorPreview, 0);
    cannonPreview->setPosition(440, 475);
    pillowPreview->setPosition(785, 480);
    motorPreview->setPosition(806, 325);
}

void ShopScene::createControls() {
    banner = qe::Sprite::createWithSpriteFrameName("shopBanner.png");
    // Anchored at its top left corner, like the back button, so placeControls can hang both from
    // the upper edge.
    banner->setAnchorPoint(qe::Vec2(0, 1));
    banner->setScale(0.75f);
    addChild(banner, 0);

    using T = qe::ui::TouchEventType;
    backButton = qe::ui::Button::create("backBtn.png", "backBtn_sel.png", "backBtn.png");
    // controlPressed finds the button by this name, so the two must change together.
    backButton->setName("backButton");
    backButton->setAnchorPoint(qe::Vec2(0, 1));
    backButton->addTouchEventListener([this](qe::Ref* s, T t) { exitCallback(s, t); });
    addChild(backButton, 0);

    // One picture serves all three button states. cornCallback makes the same choice again after
    // each flip of nutsOn.
    const char* corn = GlobalManager::getInstance()->nutsOn ? "enableAco.png" : "disableAco.png";
    nutToggle = qe::ui::Button::create(corn, corn, corn);
    nutToggle->setName("nutToggle");
    nutToggle->setAnchorPoint(qe::Vec2(0, 0));
    nutToggle->addTouchEventListener([this](qe::Ref* s, T t) { cornCallback(s, t); });
    addChild(nutToggle, 0);
    placeControls();
}

void ShopScene::placeControls() {
    tq::AlignPoints anchors = tq::GetAlignPointsNonMenu();
    banner->setPosition(220, anchors.top.y + 20);
    backButton->setPosition(anchors.topLeft);
    // In the bottom-left corner itself: a toggle hanging over the edge would be cut off.
    nutToggle->setPosition(anchors.bottomLeft);
    if (nutToggleLabel) {
        qe::Size toggle = nutToggle->getContentSize();
        nutToggleLabel->setPosition(anchors.bottomLeft.x + toggle.width + 30, anchors.bottomLeft.y + toggle.height / 2);
    }
}

void ShopScene::onEnter() {
    qe::Layer::onEnter();
    // init only made sure the shop's own pictures were loaded; letting go of the other scenes'
    // pictures waits until the shop is really entered.
    tq::EnterSceneResidency(tq::SceneKind::Shop);
}

// Only positions and sizes are redone here; no node is built again, so an open offer and the
// dressed items survive a resize.
void ShopScene::onScreenResized() {
    backdrop->cover();
    placeControls();
    fitScrollView();
}

// The scroll view gives up the design height that a screen crops away, half at its top and half at its
// bottom, so its whole viewport stays in sight. A screen showing all of the design height keeps it as
// laid out.
void ShopScene::fitScrollView() {
    qe::ui::ScrollView* scroll = scrollView();
    if (!scroll) return;
    qe::Director* director = qe::Director::getInstance();
    float d = std::max(0.0f, director->getWinSize().height - director->getVisibleSize().height);
    // Both values start from the saved layout numbers, not from the current ones, so calling this
    // again after each resize does not add one fit on top of another.
    scroll->setPositionY(layoutScrollY + d);
    scroll->setContentSize(qe::Size(scroll->getContentSize().width, layoutScrollHeight - 2 * d));
}

// Looks the view up afresh on each call and gives nullptr when the layout lacks it or the node is
// of another kind. The layout root must be set, which createBaseGUI sees to even when loading
// fails.
qe::ui::ScrollView* ShopScene::scrollView() {
    return dynamic_cast<qe::ui::ScrollView*>(layoutRoot->getChildByName("ScrollView_1"));
}

void ShopScene::createBaseGUI() {
    layoutRoot = qe::ui::loadLayout("ShopScene.csb");
    // A layout that cannot be read (already logged) leaves an empty screen with a working back button.
    if (!layoutRoot) layoutRoot = qe::Node::create();
    addChild(layoutRoot, 0);

    qe::ui::ScrollView* scroll = scrollView();
    qe::Node* content = layoutRoot;
    if (scroll) {
        layoutScrollY = scroll->getPositionY();
        layoutScrollHeight = scroll->getContentSize().height;
        fitScrollView();
        content = scroll->getInnerContainer();
    } else {
        qe::log(qe::LogLevel::Warning, gamelog::kShop, "the layout has no scroll view ScrollView_1");
    }

    using T = qe::ui::TouchEventType;
    buyLabel = qe::ui::Button::create("buyLabel.png", "buyLabel.png", "nofundsLabel.png");
    buyLabel->addTouchEventListener([this](qe::Ref* s, T t) { buttonCallback(s, t); });
    content->addChild(buyLabel);
    buyLabel->setVisible(false);
    buyLabel->setTag(-1);

    // A button the layout lacks is logged by getButtonFromScroll and skipped.
    for (const char* name : itemButtons)
        if (qe::ui::Button* button = getButtonFromScroll(name))
            button->loadTextures("emptyLabel.png", "emptyLabel.png", "emptyLabel.png");
    // A price plate is shorter than a finger; its touch area is not (the rows are farther apart).
    for (const char* name : itemButtons)
        if (qe::ui::Button* button = getButtonFromScroll(name)) {
            button->addTouchEventListener([this](qe::Ref* s, T t) { buttonCallback(s, t); });
            button->setMinTouchSize(tq::kFingerSize);
        }
    for (const char* name : unlockOrder)
        if (isButtonUnlocked(name)) unlockButton(name);

    if (auto* acorns = dynamic_cast<qe::ui::Text*>(layoutRoot->getChildByName("Acorn_amount"))) {
        acorns->setString(tq::StringFromInt(GlobalManager::getInstance()->getNuts()));
        acorns->setScale(1.0f);
        acorns->setFontSize(acorns->getFontSize() * 2);
    } else {
        qe::log(qe::LogLevel::Warning, gamelog::kShop, "the layout has no text Acorn_amount");
    }

    for (qe::Node* child : content->getChildren()) {
        auto* caption = dynamic_cast<qe::ui::Text*>(child->getChildByName("Text_1"));
        if (!caption) continue;
        // The prices are read on a phone: 2.6 times the layout's size keeps them over 11 CSS pixels.
        caption->setScaleY(1.0f);
        caption->setScaleX(caption->getScaleX() / 2);
        caption->setFontSize(caption->getFontSize() * 2.6f);
    }
}

// Without a scroll view the result is nullptr for every name, and each lookup logs its own
// warning.
qe::ui::Button* ShopScene::getButtonFromScroll(std::string name) {
    qe::ui::ScrollView* scroll = scrollView();
    qe::Node* found = scroll ? scroll->getInnerContainer()->getChildByName(name) : nullptr;
    auto* button = dynamic_cast<qe::ui::Button*>(found);
    if (!button) qe::log(qe::LogLevel::Warning, gamelog::kShop, "Error getting button from scroll: %s", name.c_str());
    return button;
}

int ShopScene::getItemType(std::string name) {
    int type = 0;
    if (const ShopItem* item = findShopItem(name)) type = item->type;
    return type;
}

// 0 is also a real id, that of the first item of each type, so only the type tells an unknown name
// from a known one: "BTN_pillow_normal" gives id 0 with type 1, an unknown name 0 with type 0.
int ShopScene::getItemID(std::string name) {
    int id = 0;
    if (const ShopItem* item = findShopItem(name)) id = item->id;
    return id;
}

// Reads the balance again each frame, so a purchase shows up without the buying code touching the
// text.
void ShopScene::update(float dt) {
    if (auto* acorns = dynamic_cast<qe::ui::Text*>(layoutRoot->getChildByName("Acorn_amount")))
        acorns->setString(tq::StringFromInt(GlobalManager::getInstance()->getNuts()));
}

// Claims every touch offered to the layer, so that its end arrives in tqTouchEnded.
bool ShopScene::tqTouchBegan(qe::Touch* touch, qe::Event* event) { return true; }

// A tap beside the list withdraws the offer: the previews show the selected items again.
void ShopScene::tqTouchEnded(qe::Touch* touch, qe::Event* event) {
    if (!buyLabel->isVisible()) return;
    buyLabel->setVisible(false);
    reloadSelected();
    if (!pendingItem.empty()) showSelectedInfo(getItemType(pendingItem));
}

void ShopScene::tqTouchMoved(qe::Touch* touch, qe::Event* event) {}

void ShopScene::tqTouchCanceled(qe::Touch* touch, qe::Event* event) {}
