// The result panel's touch rules on the real widgets: only a release on the button counts, hidden
// buttons take no taps, and a quick second share pays nothing more and keeps the first delay.
#include "death_harness.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace deathtest {
namespace {

using PanelTouchTest = DeathSceneTest;

// The midpoint is taken in the button's own space and then converted, because the touch dispatcher
// is fed world coordinates.
qe::Vec2 centreOf(qe::ui::Button* b) {
    return b->convertToWorldSpace(qe::Vec2(b->getContentSize().width / 2, b->getContentSize().height / 2));
}

TEST_F(PanelTouchTest, OnlyAReleaseOnTheButtonCounts) {
    struct Case {
        const char* name;
        bool cancel;    // the system cancels the touch
        bool dragOff;   // the finger leaves the button before it lifts or is cancelled
        bool leaves;    // the run starts
    };
    const Case cases[] = {
        {"dragged off and lifted", false, true, false},
        {"cancelled on the button", true, false, false},
        {"dragged off and cancelled", true, true, false},
        {"dragged about and lifted on it", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten earlier deaths and a score of 3 under a best of 9 leave the retry button unlocked,
        // so only the touch path decides the result.
        build({10, 9, 3});
        frame();
        ASSERT_TRUE(death->retryButton->isEnabled());
        qe::EventDispatcher* touches = qe::Director::getInstance()->getEventDispatcher();
        qe::Vec2 on = centreOf(death->retryButton);
        qe::Vec2 end = c.dragOff ? qe::Vec2(kW / 2, kH / 2) : on + qe::Vec2(2, -2);
        touches->touchBegan(1, on);
        // The finger goes to the middle of the view in each case. The last case then returns to 2
        // units beside the button's centre, which shows that leaving the button does not spoil a
        // later release on it.
        touches->touchMoved(1, qe::Vec2(kW / 2, kH / 2));
        touches->touchMoved(1, end);
        if (c.cancel)
            touches->touchCancelled(1, end);
        else
            touches->touchEnded(1, end);
        frames(2);
        EXPECT_EQ(runningSceneName(), c.leaves ? "GameScene" : "DeathScene");
        qe::Director::destroyInstance();
    }
}

TEST_F(PanelTouchTest, HiddenContinueAndShareTakeNoTapsBeforeTheScreenshot) {
    // With one earlier death this is the second, so retry is locked too and cannot be what changes
    // the scene.
    build({1, 9, 3});
    ASSERT_TRUE(runUntil([&] { return death->victimKilled; }, 600));
    for (qe::ui::Button* hidden : {death->continueButton, death->shareButton}) {
        ASSERT_FALSE(hidden->isVisible());
        tap(centreOf(hidden));
        frame();
    }
    EXPECT_EQ(runningSceneName(), "DeathScene");
    EXPECT_FALSE(death->facebookButton->isVisible()) << "the share button did not open its targets";
    // The path is filled once the screenshot exists. The same kind of tap then works, so the taps
    // above failed because the button was hidden and not because they missed.
    ASSERT_TRUE(runUntil([&] { return !death->screenshotPath.empty(); }, 60 * 8));
    tap(centreOf(death->continueButton));
    frame();
    EXPECT_EQ(runningSceneName(), "MenuScene");
}

TEST_F(PanelTouchTest, FacebookThenTwitterAtOncePaysOnceWithTheBurstOnTheFacebookDelay) {
    // A score of 12 over a best of 9 is a new best, the case in which sharing is offered.
    build({10, 9, 12});
    ASSERT_TRUE(runUntil([&] { return !death->screenshotPath.empty(); }, 60 * 8));
    int before = GlobalManager::getInstance()->getNuts();
    tap(centreOf(death->shareButton));
    frame();
    tap(centreOf(death->facebookButton));
    // No frame runs between the two taps, so the second arrives while the first share's delay is
    // still pending.
    tap(centreOf(death->twitterButton));
    EXPECT_EQ(GlobalManager::getInstance()->getNuts(), before + 50) << "paid once, on the share";
    // 59 frames are about 0.98 s and two more make 1.02 s, so the burst has to fall at one second.
    // A burst on a shorter delay would already have been counted here.
    frames(59);
    EXPECT_EQ(effectsPlayed("corn/"), 0) << "Twitter's shorter delay does not apply";
    frames(2);
    EXPECT_EQ(effectsPlayed("corn/"), 1);
    frames(60);
    EXPECT_EQ(GlobalManager::getInstance()->getNuts(), before + 50);
    EXPECT_EQ(effectsPlayed("corn/"), 1);
}

TEST_F(PanelTouchTest, WithoutANewBestTheFanfarePlaysAndNoOfferIsShown) {
    // A score equal to the best is the closest miss, as only a higher one counts as new.
    build({10, 9, 9});
    ASSERT_TRUE(runUntil([&] { return !death->screenshotPath.empty(); }, 60 * 8));
    EXPECT_EQ(effectsPlayed("hiscore/fanfaari1.wav"), 1);
    EXPECT_EQ(death->sharePrompt, nullptr);
    for (qe::Node* child : death->getChildren())
        EXPECT_EQ(dynamic_cast<qe::ui::Text*>(child), nullptr) << "no offer text on the scene";
}

}  // namespace
}  // namespace deathtest
