/*
 * Builds the dimming sprite, the line of text and the share button, and leads both ways out, a
 * release on the button and the end of a touch elsewhere, to close(). The closing flag is set
 * there once and read on both paths, so after the first exit no further share starts and no second
 * removal is queued.
 */
#include "InvitePrompt.h"

#include "PlatformManager.h"
#include "engine/action/Actions.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Touch.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

InvitePrompt* InvitePrompt::create() { return qe::createAutoreleased<InvitePrompt>(); }

bool InvitePrompt::init() {
    if (!qe::Layer::init()) return false;
    setName("invitePrompt");
    qe::Size win = qe::Director::getInstance()->getWinSize();

    qe::Sprite* dim = qe::Sprite::createWithSpriteFrameName("darkOverlay.png");
    dim->setPosition(win.width / 2, win.height / 2);
    dim->setScale(18);
    dim->setOpacity(170);
    addChild(dim, 0);

    qe::ui::Text* line = qe::ui::Text::create("INVITE YOUR FRIENDS TO QUILLMOOR!", "HEADTH__.TTF", 90);
    line->enableShadow(qe::Color4B(0, 0, 0, 255), qe::Size(5, -5), 0);
    line->setPosition(win.width / 2, win.height / 2 + 180);
    addChild(line, 1);

    shareButton = qe::ui::Button::create("shareBtn.png", "shareBtn_sel.png", "shareBtn.png");
    shareButton->setName("inviteShareButton");
    shareButton->setPosition(win.width / 2, win.height / 2 - 60);
    shareButton->addTouchEventListener(
        [this](qe::Ref* s, qe::ui::TouchEventType t) { shareCallback(s, static_cast<int>(t)); });
    addChild(shareButton, 1);

    // Every touch that misses the button lands here: it is swallowed, and its end closes the prompt.
    touchListener = qe::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    // Returning true claims the touch; otherwise the listener would not be told of its end and
    // close() would not run.
    touchListener->onTouchBegan = [](qe::Touch*, qe::Event*) { return true; };
    touchListener->onTouchEnded = [this](qe::Touch*, qe::Event*) { close(); };
    qe::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
    return true;
}

void InvitePrompt::shareCallback(qe::Ref* sender, int eventType) {
    // Only the release counts. A release that arrives once closing has begun is dropped, so one
    // prompt shares at most once.
    if (eventType != static_cast<int>(qe::ui::TouchEventType::ENDED) || closing) return;
    // Called straight from the button's event rather than from a queued action, because the share
    // sheet needs the tap's gesture.
    PlatformManager::getInstance()->shareInviteLink();
    close();
}

void InvitePrompt::close() {
    if (closing) return;
    closing = true;
    // The zero delay asks for no waiting: running the removal as an action lets the touch callback
    // that called close() return first.
    runAction(qe::Sequence::create(qe::DelayTime::create(0), qe::RemoveSelf::create()));
}
