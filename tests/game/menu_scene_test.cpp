// The main menu after a real launch: the pillow's speed, limits and finger rules, buttons against the
// layer beneath, the entry sequence, the music button and its save, and the social prompts paced by
// the game scenes built since launch, with the in-game invitation's dim, close button and toast.
#include <string>
#include <vector>

#include "GameScene.h"
#include "InvitePrompt.h"
#include "PlatformManager.h"
#include "engine/base/DeviceServices.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTree.h"
#include "menu_harness.h"

namespace menutest {
namespace {

using MenuTest = LaunchTest;

// Gives null both when the menu has no child of that name and when the child is not a button, so a
// test that could miss it asserts the result before use.
qe::ui::Button* buttonOf(MenuScene* menu, const char* name) {
    return dynamic_cast<qe::ui::Button*>(menu->getChildByName(name));
}

TEST_F(MenuTest, PillowMovesAt1250PointsASecondWhateverTheFrameRateAndStopsAtItsLimits) {
    struct Case {
        float x;  // where the finger is held
        float dt;
        int frames;
        float want;
    };
    // At 1250 points a second, half a second is 625 points, whether run as 30 frames of 1/60 s, 15
    // of 1/30 s or 10 of 1/20 s. The longer holds would travel 1250 or 2500 points, from 1136 to
    // -114 or to 3636, so they show the limits at 300 and 1972 instead.
    const Case cases[] = {
        {400, 1.0f / 60, 30, 1136 - 625}, {400, 1.0f / 30, 15, 1136 - 625}, {400, 1.0f / 60, 60, 300},
        {2000, 1.0f / 60, 30, 1136 + 625}, {2000, 1.0f / 20, 10, 1136 + 625}, {2000, 1.0f / 60, 120, 1972},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " dt " << c.dt);
        // The test framework has already set the fixture up once, so each case takes that down
        // first and builds a new one. The last set-up is left standing for the framework's own
        // tear-down.
        TearDown();
        SetUp();
        launchToMenu();
        MenuScene* menu = running<MenuScene>();
        ASSERT_EQ(menu->trampoline->getPosition(), qe::Vec2(kW / 2, 250));
        // The finger picks a side, not a target: held at 400 for a full second, the pillow runs on
        // past it to 300.
        touches().touchBegan(1, qe::Vec2(c.x, 1150));
        for (int i = 0; i < c.frames; ++i) frame(c.dt);
        EXPECT_NEAR(menu->trampoline->getPositionX(), c.want, 0.05f);
        EXPECT_EQ(menu->trampoline->getPositionY(), 250);
        touches().touchEnded(1, qe::Vec2(c.x, 1150));
        // Ten more frames at 1/60 s would carry a pillow that kept its direction another 208
        // points, far outside the tolerance, in the cases that end short of a limit.
        frames(10);
        EXPECT_NEAR(menu->trampoline->getPositionX(), c.want, 0.05f);  // stops at once
    }
}

TEST_F(MenuTest, TheLatestFingerSetsTheDirectionAndAnyLiftedOrCancelledFingerStopsIt) {
    launchToMenu();
    MenuScene* menu = running<MenuScene>();
    // The direction is 1 for right, 2 for left and 0 for standing still. The middle is compared
    // exactly here because the split has to give it to one side.
    touches().touchBegan(1, qe::Vec2(kW / 2, 1150));
    EXPECT_EQ(menu->moveDirection, 1);  // exactly the middle moves right
    touches().touchEnded(1, qe::Vec2(kW / 2, 1150));
    touches().touchBegan(2, qe::Vec2(500, 1150));
    EXPECT_EQ(menu->moveDirection, 2);
    touches().touchBegan(3, qe::Vec2(1800, 1150));
    EXPECT_EQ(menu->moveDirection, 1);
    // Finger 2 is the older one and no longer the one steering, yet lifting it clears the
    // direction. The menu does not go back to the finger that remains, so the player has to touch
    // again to move.
    touches().touchEnded(2, qe::Vec2(500, 1150));  // finger 3 is still down
    EXPECT_EQ(menu->moveDirection, 0);
    float x = menu->trampoline->getPositionX();
    frames(5);
    EXPECT_EQ(menu->trampoline->getPositionX(), x);
    touches().touchEnded(3, qe::Vec2(1800, 1150));
    // A finger the system takes away stops the pillow as a lifted one does.
    touches().touchBegan(4, qe::Vec2(500, 1150));
    touches().touchCancelled(4, qe::Vec2(500, 1150));
    EXPECT_EQ(menu->moveDirection, 0);
}

TEST_F(MenuTest, ATouchOnAButtonMovesNothingAndTheButtonActsOnlyWhenLiftedOnIt) {
    launchToMenu();
    MenuScene* menu = running<MenuScene>();
    qe::ui::Button* shop = buttonOf(menu, "shopButton");
    ASSERT_NE(shop, nullptr);
    qe::Vec2 on = centreOf(shop);
    audioCalls().clear();
    // Ten frames with the finger resting on the button would move the pillow about 208 points if
    // the touch also reached the layer beneath, so both the direction and the position are
    // checked.
    touches().touchBegan(1, on);
    frames(10);
    EXPECT_EQ(menu->moveDirection, 0);
    EXPECT_EQ(menu->trampoline->getPositionX(), kW / 2);
    // The finger slides up off the button before it lifts. The press is dropped: no click is heard
    // and the scene stays, which is why the same button is then tapped properly to show that it
    // does work.
    touches().touchMoved(1, qe::Vec2(on.x, 1400));
    touches().touchEnded(1, qe::Vec2(on.x, 1400));
    frame();
    EXPECT_EQ(runningName(), "MenuScene");
    EXPECT_EQ(callsStartingWith("playEffect menu/nappi1.wav"), 0);
    tap(on);
    frame();
    EXPECT_EQ(runningName(), "ShopScene");
    EXPECT_EQ(callsStartingWith("playEffect menu/nappi1.wav"), 1);
    // The menu pointer is still good here because the shop was put on top of the menu rather than
    // in its place. After a replaced scene this line would read a destroyed object.
    EXPECT_TRUE(menu->isPaused());  // kept underneath, not stepped
}

TEST_F(MenuTest, PlayTappedTwiceRunsTheExitAnimationAndBuildsOneGameScene) {
    launchToMenu();
    MenuScene* menu = running<MenuScene>();
    // Both starting places are read before the first tap, since the exit animation is measured as
    // a change from them.
    qe::Vec2 bannerAt = menu->banner->getPosition();
    float pillowX = menu->trampoline->getPositionX();
    qe::ui::Button* play = buttonOf(menu, "playButton");
    tapNode(play);
    frames(10);
    tapNode(play, 51);  // again, within the half second
    // With the ten frames before the second tap this makes 30, the full half second of the
    // animation. The banner ends exactly 1000 higher and the pillow at height -200 with its x
    // unchanged, so the second tap added no movement of its own.
    frames(20);
    EXPECT_TRUE(menu->entering);
    EXPECT_EQ(menu->banner->getPosition(), bannerAt + qe::Vec2(0, 1000));
    EXPECT_EQ(menu->trampoline->getPosition(), qe::Vec2(pillowX, -200));
    frames(40);  // the cross-fade of 0.5 s
    EXPECT_EQ(runningName(), "GameScene");
    // Counting the scenes entered catches a second game scene that the name of the running scene
    // alone would hide.
    int games = 0;
    for (const std::string& s : scenesEntered) games += s == "GameScene";
    EXPECT_EQ(games, 1);
    EXPECT_EQ(callsStartingWith("playEffect menu/nappi1.wav"), 2);  // each tap clicks
}

TEST_F(MenuTest, MusicButtonSwitchesTheMusicAndItsPictureAndStoresTheSettingAtOnce) {
    // The music starts switched off in the store, so the first picture proves that the menu reads
    // the saved setting, and the first tap has to turn the music on.
    seedStore([](qe::KeyValueStore& s) { s.setBoolForKey("musicon", false); });
    launchToMenu();
    qe::ui::Button* music = buttonOf(running<MenuScene>(), "musicButton");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->getShownFrameName(), "musicBtn_dis.png");
    struct Step {
        const char* call;
        const char* picture;
        int stored;
    };
    // The steps depend on their order: both tap the same button of the same menu, so the second
    // undoes the first.
    const Step steps[] = {{"playMusic bgMusic.mp3 loop", "musicBtn.png", 1}, {"stopMusic", "musicBtn_dis.png", 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.call);
        audioCalls().clear();
        tapNode(music);
        // The whole list is compared, which fixes the order, the click before the music call, and
        // rules out any further audio call.
        EXPECT_EQ(audioCalls(), (std::vector<std::string>{"playEffect menu/nappi1.wav", s.call}));
        EXPECT_EQ(music->getShownFrameName(), s.picture);
        EXPECT_EQ(music->getNormalFrameName(), s.picture);
        EXPECT_EQ(stored("musicon"), s.stored);  // on disk before any frame runs
        EXPECT_EQ(GlobalManager::getInstance()->musicOn, s.stored == 1);
    }
}

TEST_F(MenuTest, PromptsComeAfterThreeAndFiveGameScenesAndTheInviteThenWaitsThirteenMore) {
    const char* follow = "offer to follow on Twitter";
    const char* invite = "invite pop up has been called";
    launchToMenu();
    EXPECT_EQ(logLinesContaining(follow) + logLinesContaining(invite), 0);
    GlobalManager* gm = GlobalManager::getInstance();
    struct Step {
        int games;
        int follows, invites;  // prompts asked so far
        int followCounter, inviteCounter;
    };
    // Each step adds its game scenes to both counters, then builds a menu, which asks. At 3 the
    // invite comes and its counter drops to -10, so it needs 13 more scenes to reach 3 again. At 5
    // or more the follow offer comes and its counter returns to 0: the ten scenes of the fourth
    // step give one offer, not two, because only a menu being built checks the counters.
    const Step steps[] = {{2, 0, 0, 2, 2}, {1, 0, 1, 3, -10}, {2, 1, 1, 0, -8}, {10, 2, 1, 0, 2}, {1, 2, 2, 1, -10}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "after " << s.games << " more game scenes");
        // Building a game scene is enough to count it, and building a menu is enough to ask.
        // Neither has to be run.
        for (int i = 0; i < s.games; ++i) ASSERT_NE(GameScene::createScene(), nullptr);
        ASSERT_NE(MenuScene::createScene(), nullptr);
        frame();  // the scenes built here are never run and go with the frame
        EXPECT_EQ(logLinesContaining(follow), s.follows);
        EXPECT_EQ(logLinesContaining(invite), s.invites);
        EXPECT_EQ(gm->runsSinceFollow, s.followCounter);
        EXPECT_EQ(gm->runsSinceInvite, s.inviteCounter);
    }
}

// Where the device shares links, the invitation is the game's own prompt over the menu: its button
// hands the game's link to the device, a tap elsewhere closes it, and the menu gets no touch meanwhile.
TEST_F(MenuTest, WithADeviceShareTheInviteIsAnInGamePromptWhoseButtonSharesTheLink) {
    std::vector<qe::ShareRequest> shared;
    qe::DeviceHooks hooks;
    hooks.shareLink = [&](const qe::ShareRequest& r, qe::ShareDone done) {
        shared.push_back(r);
        done(qe::ShareOutcome::Completed, "");
    };
    // The hook is in place before the launch, because having a link share is what makes the menu
    // show its own prompt instead of the activity's.
    qe::DeviceServices::getInstance().install(std::move(hooks));
    launchToMenu();
    for (bool viaButton : {true, false}) {
        SCOPED_TRACE(viaButton ? "share button" : "tap beside it");
        shared.clear();
        // Three is the count at which the next menu built asks for an invite, so no game scenes
        // are needed here. It is set again in each round because asking lowers the counter.
        GlobalManager::getInstance()->runsSinceInvite = 3;
        qe::Director::getInstance()->replaceScene(MenuScene::createScene());
        frames(3);
        MenuScene* menu = running<MenuScene>();
        ASSERT_NE(menu, nullptr);
        auto* prompt = dynamic_cast<InvitePrompt*>(menu->getChildByName("invitePrompt"));
        ASSERT_NE(prompt, nullptr);
        // The log is kept across both rounds, so the second round finds two lines where the first
        // found one.
        EXPECT_EQ(logLinesContaining("invite pop up has been called"), viaButton ? 1 : 2);
        EXPECT_EQ(logLinesContaining("invite friends pop-up"), 0) << "not the activity's pop-up";
        // The shop button lies under the prompt, beside its share button: a tap there must not open the shop.
        tapNode(viaButton ? static_cast<qe::Node*>(prompt->shareButton) : buttonOf(menu, "shopButton"));
        // The shop opens within a frame of its tap, so forty frames are ample for a tap that had
        // slipped through the prompt to show itself.
        frames(40);
        EXPECT_EQ(runningName(), "MenuScene");
        EXPECT_EQ(menu->getChildByName("invitePrompt"), nullptr) << "the prompt closes either way";
        ASSERT_EQ(shared.size(), viaButton ? 1u : 0u);
        if (viaButton) {
            EXPECT_EQ(shared[0].link, PlatformManager::getInstance()->shareLink.storeLink);
            EXPECT_TRUE(shared[0].imagePath.empty());
        }
    }
    // The hook refers to the list local to this test, so it is taken out before that list goes.
    qe::DeviceServices::getInstance().reset();
}

TEST_F(MenuTest, ShowsTheBestScoreAndBalanceAndBuildingAMenuSavesTheGameState) {
    seedStore([](qe::KeyValueStore& s) {
        s.setIntegerForKey("hiscore", 42);
        s.setIntegerForKey("nut", 7);
    });
    launchToMenu();
    MenuScene* menu = running<MenuScene>();
    EXPECT_EQ(menu->nutText->getString(), "7");
    // Apart from the balance, the menu must hold exactly one text as a direct child, the best
    // score. Another text added straight to the menu will fail this count.
    int texts = 0;
    for (qe::Node* n : menu->getChildren())
        if (auto* t = dynamic_cast<qe::ui::Text*>(n); t && t != menu->nutText) {
            EXPECT_EQ(t->getString(), "42");
            ++texts;
        }
    EXPECT_EQ(texts, 1);
    // The nuts change in memory and the label follows within a frame, while the store keeps 7.
    // Only building the next menu writes 12, even though that menu is never run.
    GlobalManager::getInstance()->addNuts(5);  // as nuts caught since the last save
    frame();
    EXPECT_EQ(menu->nutText->getString(), "12");
    EXPECT_EQ(stored("nut"), 7);
    MenuScene::createScene();
    EXPECT_EQ(stored("nut"), 12);
}

// The prompt on a 4:3 and a 21:9 screen: its dim covers the whole visible screen, its close button is
// in sight and closes it without sharing, and a link the device copied shows a toast that fades away
// (a link shared another way shows none).
TEST_F(MenuTest, TheInvitePromptDimsTheWholeScreenClosesByItsButtonAndToastsACopiedLink) {
    struct Case {
        int w, h;
        const char* detail;
        bool toast;
    };
    const Case cases[] = {{2048, 1536, "Link copied", true}, {2560, 1080, "", false}, {2560, 1080, "Link copied", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.detail);
        TearDown();
        SetUp();
        int shares = 0;
        qe::DeviceHooks hooks;
        std::string detail = c.detail;
        hooks.shareLink = [&shares, detail](const qe::ShareRequest&, qe::ShareDone done) {
            ++shares;
            done(qe::ShareOutcome::Completed, detail);
        };
        qe::DeviceServices::getInstance().install(std::move(hooks));
        launchToMenu(c.w, c.h);
        // The order matters, as the share count runs on through both rounds: closing first must
        // leave it at 0, and sharing afterwards brings it to 1.
        for (bool share : {false, true}) {
            GlobalManager::getInstance()->runsSinceInvite = 3;
            qe::Director::getInstance()->replaceScene(MenuScene::createScene());
            frames(3);
            MenuScene* menu = running<MenuScene>();
            ASSERT_NE(menu, nullptr);
            auto* prompt = dynamic_cast<InvitePrompt*>(menu->getChildByName("invitePrompt"));
            ASSERT_NE(prompt, nullptr);
            qe::Director* d = qe::Director::getInstance();
            // The visible area need not start at zero, so its origin is taken along with its size.
            // The dim may reach beyond it but must not fall short on any side.
            qe::Rect visible(d->getVisibleOrigin(), d->getVisibleSize());
            qe::Rect dim = qe::ui::UiTree::worldRect(prompt->dim);
            EXPECT_TRUE(dim.minX() <= visible.minX() && dim.minY() <= visible.minY() && dim.maxX() >= visible.maxX() &&
                        dim.maxY() >= visible.maxY())
                << "the dim leaves part of the screen bright";
            // The tree is captured while the prompt is up, and the node found below points into
            // it, so it has to live as long as that pointer. It also serves later to check that
            // the toast lies on the screen.
            qe::ui::UiTree tree = qe::ui::UiTree::capture(d->getRunningScene(), visible);
            const qe::ui::UiNode* closeNode = nullptr;
            for (const qe::ui::UiNode& n : tree.nodes())
                if (n.name == "inviteCloseButton") closeNode = &n;
            ASSERT_NE(closeNode, nullptr);
            EXPECT_EQ(closeNode->text, "CLOSE");
            EXPECT_TRUE(tree.inside(closeNode->rect));
            tapNode(share ? static_cast<qe::Node*>(prompt->shareButton) : static_cast<qe::Node*>(prompt->closeButton));
            frames(2);
            EXPECT_EQ(menu->getChildByName("invitePrompt"), nullptr);
            EXPECT_EQ(shares, share ? 1 : 0);
            // The toast is looked for in the running scene, not under the prompt, which has
            // already gone by this point.
            qe::Node* toast = d->getRunningScene()->getChildByName("linkCopiedToast");
            EXPECT_EQ(toast != nullptr, share && c.toast);
            if (toast) {
                EXPECT_EQ(dynamic_cast<qe::ui::Text*>(toast)->getString(), "Link copied");
                EXPECT_TRUE(tree.inside(qe::ui::UiTree::worldRect(toast)));
                // At 60 frames a second this is 2.5 seconds, by which time the toast must have
                // removed itself, not merely turned invisible.
                frames(150);
                EXPECT_EQ(d->getRunningScene()->getChildByName("linkCopiedToast"), nullptr) << "the toast stays";
            }
        }
        qe::DeviceServices::getInstance().reset();
    }
}

}  // namespace
}  // namespace menutest
