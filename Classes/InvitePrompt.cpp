/*
 * Builds a full-screen prompt from a dim sprite, a line of text and two buttons, then tears it
 * down once. The share path calls PlatformManager and then close(), while the close button and any
 * touch that misses both buttons go straight to close(). All of these paths share the closing
 * flag, which is set before the delayed removal, so later events find the prompt already on its
 * way out. The outcome of the share comes back through a static method that works on the running
 * scene, so it needs no living prompt.
 */
#include "InvitePrompt.h"

#include "Helpers.h"
#include "PlatformManager.h"
#include "engine/action/Actions.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {
// Every text the prompt and its toast show, drawn in the game's font.
const char* const kInviteLine = "INVITE YOUR FRIENDS TO QUILLMOOR!";
const char* const kCloseTitle = "CLOSE";
// Only drawn, while sharedLink compares the detail with kCopiedDetail, so rewording this text
// leaves that match intact.
const char* const kLinkCopied = "Link copied";
// The share outcome's detail when the device put the link on the clipboard.
const char* const kCopiedDetail = "Link copied";
const char* const kFont = "HEADTH__.TTF";
}  // namespace

InvitePrompt* InvitePrompt::create() { return qe::createAutoreleased<InvitePrompt>(); }

bool InvitePrompt::init() {
    if (!qe::Layer::init()) return false;
    setName("invitePrompt");
    // The line and the share button are placed from this size once; a later fitScreen moves only
    // the dim and the close button.
    qe::Size win = qe::Director::getInstance()->getWinSize();

    dim = qe::Sprite::createWithSpriteFrameName("darkOverlay.png");
    dim->setName("inviteDim");
    // 170 of 255 is about two thirds opaque, so the menu stays faintly visible.
    dim->setOpacity(170);
    addChild(dim, 0);

    qe::ui::Text* line = qe::ui::Text::create(kInviteLine, kFont, 90);
    line->setName("inviteLine");
    line->enableShadow(qe::Color4B(0, 0, 0, 255), qe::Size(5, -5), 0);
    line->setPosition(win.width / 2, win.height / 2 + 180);
    addChild(line, 1);

    shareButton = qe::ui::Button::create("shareBtn.png", "shareBtn_sel.png", "shareBtn.png");
    shareButton->setName("inviteShareButton");
    shareButton->setPosition(win.width / 2, win.height / 2 - 60);
    shareButton->addTouchEventListener(
        [this](qe::Ref* s, qe::ui::TouchEventType t) { shareCallback(s, static_cast<int>(t)); });
    addChild(shareButton, 1);

    // No picture of a close button exists: a plate with the word on it in the game's font.
    closeButton = qe::ui::Button::create("emptyLabel_2.png", "emptyLabel_2.png", "emptyLabel_2.png");
    closeButton->setName("inviteCloseButton");
    // Anchored by its top-right corner, so fitScreen's inset of 60 is measured from the button's
    // edges whatever its size or scale.
    closeButton->setAnchorPoint(qe::Vec2(1, 1));
    closeButton->setScale(0.9f);
    closeButton->setMinTouchSize(tq::kFingerSize);
    closeButton->setTitleFontName(kFont);
    closeButton->setTitleFontSize(60);
    closeButton->setTitleColor(qe::Color3B(86, 63, 22));
    closeButton->setTitleText(kCloseTitle);
    closeButton->addTouchEventListener(
        [this](qe::Ref* s, qe::ui::TouchEventType t) { closeCallback(s, static_cast<int>(t)); });
    addChild(closeButton, 1);
    // Must come after both dim and closeButton are created, since fitScreen dereferences them
    // without a check.
    fitScreen();

    // Every touch that misses the buttons lands here: it is swallowed, and its end closes the prompt.
    touchListener = qe::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [](qe::Touch*, qe::Event*) { return true; };
    touchListener->onTouchEnded = [this](qe::Touch*, qe::Event*) { close(); };
    qe::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
    return true;
}

void InvitePrompt::fitScreen() {
    qe::Director* d = qe::Director::getInstance();
    qe::Vec2 origin = d->getVisibleOrigin();
    qe::Size visible = d->getVisibleSize();
    // The divisor of the scale below: a picture 514 wide under a visible width of 2048 gets 2056 /
    // 514 = 4, which leaves 4 units over on each side.
    qe::Size picture = dim->getContentSize();
    dim->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    // A little past every edge, so no rounding leaves a bright line along one.
    if (picture.width > 0 && picture.height > 0)
        dim->setScale((visible.width + 8) / picture.width, (visible.height + 8) / picture.height);
    tq::AlignPoints a = tq::GetAlignPointsNonMenu();
    closeButton->setPosition(a.topRight.x - 60, a.topRight.y - 60);
}

void InvitePrompt::shareCallback(qe::Ref* sender, int eventType) {
    // The prompt outlives close() until its action runs, so without the closing test a second tap
    // could share again.
    if (eventType != static_cast<int>(qe::ui::TouchEventType::ENDED) || closing) return;
    PlatformManager::getInstance()->shareInviteLink();
    close();
}

void InvitePrompt::closeCallback(qe::Ref* sender, int eventType) {
    if (eventType == static_cast<int>(qe::ui::TouchEventType::ENDED)) close();
}

void InvitePrompt::close() {
    if (closing) return;
    closing = true;
    // Even a zero delay leaves the removal to the action run, after the calling button or listener
    // callback has returned.
    runAction(qe::Sequence::create(qe::DelayTime::create(0), qe::RemoveSelf::create()));
}

void InvitePrompt::sharedLink(bool completed, const std::string& detail) {
    qe::Scene* scene = qe::Director::getInstance()->getRunningScene();
    // A completed share with any other detail shows nothing here, and neither does a failed one.
    if (!completed || detail != kCopiedDetail || !scene) return;
    // Toasts share one name and one place, so a repeated share replaces the old toast instead of
    // drawing over it.
    if (qe::Node* old = scene->getChildByName("linkCopiedToast")) old->removeFromParentAndCleanup(true);
    qe::ui::Text* toast = qe::ui::Text::create(kLinkCopied, kFont, 80);
    toast->setName("linkCopiedToast");
    toast->enableShadow(qe::Color4B(0, 0, 0, 255), qe::Size(4, -4), 0);
    tq::AlignPoints a = tq::GetAlignPointsNonMenu();
    toast->setPosition(a.bottom.x, a.bottom.y + 160);
    scene->addChild(toast, 30000);
    // Fully visible for 1.6 seconds, then faded over 0.4, so the toast is gone after 2 seconds.
    toast->runAction(qe::Sequence::create(qe::DelayTime::create(1.6f), qe::FadeTo::create(0.4f, 0),
                                          qe::RemoveSelf::create()));
}
