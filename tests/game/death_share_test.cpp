// The screenshot drawn by the real renderer into an offscreen GL context and read back from the
// saved file, the panel it unlocks, and the share targets with their once-per-scene reward.
#include <stb/stb_image.h>

#include "Helpers.h"
#include "PlatformManager.h"
#include "death_harness.h"
#include "engine/base/DeviceServices.h"
#include "engine/base/KeyValueStore.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/RenderTexture.h"
#include "engine/platform/OffscreenGLView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace deathtest {
namespace {

using ScreenshotTest = DeathSceneTest;
using ShareTest = DeathSceneTest;

// channels is the count the file itself holds, while rgba is expanded to four bytes a pixel with
// the top row first, which is why at() turns y round. at() checks no bounds, so a test must settle
// w and h before it looks at pixels.
struct Picture {
    int w = 0, h = 0, channels = 0;
    std::vector<uint8_t> rgba;
    // Straight RGBA at (x, y) with y up from the bottom row.
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4]; }
};

// A file that cannot be opened leaves the sizes at 0 and rgba empty, so the caller's size
// assertions catch it before any pixel is read.
Picture readPng(const std::string& path) {
    Picture p;
    // Asked apart from the load so that channels is plainly the file's own count: a PNG saved
    // without alpha gives 3 here, although the load below still fills in a fourth byte.
    stbi_info(path.c_str(), &p.w, &p.h, &p.channels);
    int w, h, n;
    // The last argument forces four channels whatever the file holds, and at() relies on that
    // stride. The pixels are copied because the buffer belongs to stb and is freed right after.
    if (uint8_t* data = stbi_load(path.c_str(), &w, &h, &n, 4)) {
        p.rgba.assign(data, data + size_t(w) * size_t(h) * 4);
        stbi_image_free(data);
    }
    return p;
}

// Pixels of the caption colour (92, 71, 13) within a box of the picture, in picture pixels.
int captionPixels(const Picture& p, float x0, float y0, float x1, float y1) {
    // The box is half open and its corners are cut to whole pixels: at half scale the best score's
    // 274 to 330 covers columns 137 to 164.
    int n = 0;
    for (int y = int(y0); y < int(y1); ++y)
        for (int x = int(x0); x < int(x1); ++x) {
            const uint8_t* c = p.at(x, y);
            // Each channel may be off by at most 11, so red passes from 81 to 103. Asking for full
            // alpha leaves out glyph edges that are partly transparent, and the thresholds in the
            // test count solid pixels only.
            if (std::abs(c[0] - 92) < 12 && std::abs(c[1] - 71) < 12 && std::abs(c[2] - 13) < 12 && c[3] == 255) ++n;
        }
    return n;
}

// Runs the whole path once for each asset tier: the shot is taken first, the file's path is set
// later, and the buttons come with the path. The picture's size follows the tier, 1024 pixels at
// scale 1 and 512 at scale 0.5, not the size of the frame. The scene starts from 41 deaths and
// counts this one, hence the 42 in the caption.
TEST_F(ScreenshotTest, SavedPictureHasItsTierSizeWithAlphaAndTheCaptionTexts) {
    struct Case {
        const char* tier;
        float scale;
        int frameW, frameH;
        int pixels;
    };
    const Case cases[] = {{"HDR", 1.0f, 2272, 1536, 1024}, {"HD", 0.5f, 1136, 768, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tier);
        // Both rounds save under the same name, so the old file must go first; otherwise a failed
        // save could pass on a picture left by an earlier round.
        std::filesystem::remove(dir + "new_ss_zumbit.png");
        useTier(c.tier, c.scale);
        qe::OffscreenGLView* view = qe::OffscreenGLView::create("death-shot", c.frameW, c.frameH);
        if (!view) GTEST_SKIP() << "no offscreen GL ES 2 context can be made on this machine";
        view->setDesignResolutionSize(kW, kH, qe::ResolutionPolicy::NoBorder);
        build({41, 7, 3}, 1, 5, view);
        // Gives up the test's own hold on the view once the scene has been built on it; the
        // pointer is not used after this.
        view->release();
        ASSERT_TRUE(runUntil([&] { return death->screenshotTaken; }, 600));
        EXPECT_FALSE(death->continueButton->isVisible()) << "the buttons come after the zoom";
        EXPECT_TRUE(death->screenshotPath.empty());
        // An upper bound of eight seconds at 60 frames a second. The path stays empty until the
        // picture has been dealt with, so a filled path doubles as the sign that the panel is
        // open.
        ASSERT_TRUE(runUntil([&] { return !death->screenshotPath.empty(); }, 60 * 8));
        EXPECT_EQ(death->screenshotPath, dir + "new_ss_zumbit.png");
        EXPECT_TRUE(death->continueButton->isVisible());
        EXPECT_TRUE(death->shareButton->isVisible());

        Picture p = readPng(death->screenshotPath);
        // These two must be assertions, not expectations: the pixel counts below index rgba
        // without a bounds check.
        ASSERT_EQ(p.w, c.pixels);
        ASSERT_EQ(p.h, c.pixels);
        EXPECT_EQ(p.channels, 4) << "PNG with alpha";
        // The strip is 1024 x 140 points along the bottom; the death total (42) ends at x = 596, the
        // best score (7) starts at x = 274, both centred on y = 54. Elsewhere the strip has no such colour.
        float s = c.scale;
        // The wanted pixel counts shrink with the area, so they are multiplied by the scale twice:
        // 100 pixels for the total at full scale become 25 at half scale.
        EXPECT_GT(captionPixels(p, 500 * s, 20 * s, 596 * s, 90 * s), 100 * s * s) << "death total";
        EXPECT_GT(captionPixels(p, 274 * s, 20 * s, 330 * s, 90 * s), 60 * s * s) << "best score";
        // This box starts 24 points right of where the total ends, so a caption that is set too
        // far right or grows too wide shows up here.
        EXPECT_EQ(captionPixels(p, 620 * s, 20 * s, 1000 * s, 90 * s), 0);
        EXPECT_EQ(captionPixels(p, 0, 150 * s, 1024 * s, 1024 * s), 0) << "the caption only in the strip";
        EXPECT_EQ(death->worldLayer->getPosition(), qe::Vec2(0, 0)) << "layers back in place";
        // The director keeps this round's scene and view, so it is taken down before the next tier
        // sets up its own.
        qe::Director::destroyInstance();
    }
}

// The numbers follow from 60 frames a second: 119 frames stop one short of the two seconds, and 31
// more reach 2.5 seconds, by when the zoom must be over. The score of 3 does not beat the best of
// 9, so the fanfare is shown not to depend on a new best.
TEST_F(ScreenshotTest, ThumbnailZoomsToTheUpperMiddleAfterTwoSeconds) {
    build({10, 9, 3});
    ASSERT_TRUE(runUntil([&] { return death->screenshotTaken; }, 600));
    tq::AlignPoints a = tq::GetAlignPointsNonMenu();
    EXPECT_EQ(death->screenshot->getLocalZOrder(), 100);
    // The picture is 1024 points wide, so at a quarter of its size it takes 256, and half of that
    // is the 128 taken off the align point.
    EXPECT_EQ(death->screenshot->getPosition(), qe::Vec2(a.right.x - 128, kH / 2));
    EXPECT_FLOAT_EQ(death->screenshot->getScale(), 0.25f);
    frames(119);
    EXPECT_FLOAT_EQ(death->screenshot->getScale(), 0.25f) << "still waiting";
    frames(31);
    EXPECT_FLOAT_EQ(death->screenshot->getScale(), 1.0f);
    EXPECT_EQ(death->screenshot->getPosition(), qe::Vec2(kW / 2, 874));
    EXPECT_EQ(effectsPlayed("hiscore/fanfaari1.wav"), 1);
}

// Drives a logic-only scene to the unlocked panel; the save fails without GL, the panel opens anyway.
class RewardTest : public DeathSceneTest {
protected:
    // Waits for the path because it is set when the panel opens, even when saving failed. The nuts
    // are noted only then, so whatever the scene did to them earlier is not counted as a gain. A
    // failed assertion leaves this helper alone, not the test that called it.
    void playToPanel(Progress p) {
        build(p);
        ASSERT_TRUE(runUntil([&] { return !death->screenshotPath.empty(); }, 60 * 8));
        nutsBefore = GlobalManager::getInstance()->getNuts();
    }
    // Taps the middle of the button, turned from its own space into world space, so the press
    // travels the way of a real touch and depends on the layout instead of calling a handler
    // directly.
    void press(qe::ui::Button* b) {
        ASSERT_TRUE(b->isVisible());
        tap(b->convertToWorldSpace(qe::Vec2(b->getContentSize().width / 2, b->getContentSize().height / 2)));
    }
    int nutsGained() { return GlobalManager::getInstance()->getNuts() - nutsBefore; }
    int nutsBefore = 0;
};

// The score of 12 beats the best of 9, which is what makes the offer appear. Paying and
// celebrating are apart: the nuts are added at the press, the coin sound only after a delay that
// differs by target.
TEST_F(RewardTest, FirstShareAfterANewBestPaysFiftyNutsOnceWithTheBurstAfterItsDelay) {
    struct Case {
        const char* target;
        int delayFrames;
    };
    for (const Case& c : {Case{"facebook", 60}, Case{"twitter", 30}}) {
        SCOPED_TRACE(c.target);
        playToPanel({10, 9, 12});
        ASSERT_NE(death->sharePrompt, nullptr);
        EXPECT_EQ(death->sharePrompt->getParent(), death);
        press(death->shareButton);
        frame();
        // The buttons are looked up after the scene is built, because each round has a new scene
        // with buttons of its own.
        qe::ui::Button* target = std::string(c.target) == "facebook" ? death->facebookButton : death->twitterButton;
        qe::ui::Button* other = target == death->facebookButton ? death->twitterButton : death->facebookButton;
        press(target);
        EXPECT_EQ(death->sharePrompt, nullptr) << "the offer goes at once";
        EXPECT_EQ(nutsGained(), 50) << "the nuts come with the share";
        // One frame short of the delay must still be silent, and two more step just past it: 59
        // and then 61 frames for Facebook, 29 and then 31 for Twitter. The extra frame leaves room
        // for rounding in the summed frame times.
        frames(c.delayFrames - 1);
        EXPECT_EQ(effectsPlayed("corn/"), 0) << "no coin sound before the delay";
        frames(2);
        EXPECT_EQ(effectsPlayed("corn/"), 1);
        EXPECT_EQ(nutsGained(), 50);
        // Tries both ways to a second reward, the other target and the same one again. The 90
        // frames outlast the longer delay of 60, so a second coin sound would have been heard by
        // then.
        press(other);
        press(target);
        frames(90);
        EXPECT_EQ(nutsGained(), 50) << "one reward per scene";
        EXPECT_EQ(effectsPlayed("corn/"), 1);
        qe::Director::destroyInstance();
        // A new silent backend has no recorded sounds, which the next round needs for its count of
        // 0 before the delay.
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
    }
}

TEST_F(RewardTest, SharesHandTheSavedPathToBothTargets) {
    playToPanel({10, 9, 3});
    auto* agent = dynamic_cast<LoggingFacebookAgent*>(PlatformManager::getInstance()->getFacebookAgent());
    ASSERT_NE(agent, nullptr);
    std::vector<std::string> lines;
    // The Twitter share is checked through its log line, which has level Info, so that level has
    // to be let through before the presses.
    qe::setLogLevel(qe::LogLevel::Info);
    qe::setLogSink([&](qe::LogLevel, const std::string& line) { lines.push_back(line); });
    press(death->shareButton);
    press(death->facebookButton);
    press(death->twitterButton);
    // The sink holds a reference to the local lines, so it is taken out before that vector goes
    // away.
    qe::setLogSink(nullptr);
    EXPECT_EQ(agent->lastDialog(), (FacebookParams{{"dialog", "sharePhoto"}, {"photo", dir + "new_ss_zumbit.png"}}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "INFO: JNI: share on Twitter: " + dir + "new_ss_zumbit.png"),
              lines.end());
    frames(90);
    EXPECT_EQ(nutsGained(), 0) << "no reward without a new best";
}

// Continue or retry within the delay: the nuts stay (and the menu's save stores them); the burst and
// its coin sound go with the scene.
TEST_F(RewardTest, LeavingBeforeTheDelayKeepsTheNutsButNotTheBurst) {
    // Pointers to members, not buttons, since every round builds its scene anew and the pointer is
    // applied to the current one.
    for (qe::ui::Button* DeathScene::*leave : {&DeathScene::continueButton, &DeathScene::retryButton}) {
        playToPanel({10, 9, 12});
        press(death->shareButton);
        press(death->facebookButton);
        // Half of Facebook's delay of 60 frames, so the burst is still waiting when the scene is
        // left; the 60 frames after the press would be enough for it to go off.
        frames(30);
        press(death->*leave);
        frames(60);
        EXPECT_NE(runningSceneName(), "DeathScene");
        EXPECT_EQ(nutsGained(), 50);
        EXPECT_EQ(effectsPlayed("corn/"), 0);
        // The store is checked only in the round that ends in the menu, as it is the menu that
        // saves. The default of -1 tells a missing key from a stored 0.
        if (runningSceneName() == "MenuScene") {
            EXPECT_EQ(qe::KeyValueStore::getInstance().getIntegerForKey("nut", -1), nutsBefore + 50);
        }
        qe::Director::destroyInstance();
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
    }
}

TEST_F(RewardTest, RepeatedSharePressesDimThePictureOnce) {
    playToPanel({10, 9, 3});
    // Counts by drawing order: 101 is one above the screenshot's 100, so it is where the dimming
    // layer lies.
    auto dims = [&] {
        int n = 0;
        for (qe::Node* child : death->getChildren())
            if (child->getLocalZOrder() == 101) ++n;
        return n;
    };
    for (int i = 0; i < 3; ++i) {
        press(death->shareButton);
        frame();
    }
    EXPECT_EQ(dims(), 1);
    EXPECT_TRUE(death->facebookButton->isVisible());
    EXPECT_TRUE(death->twitterButton->isVisible());
    EXPECT_TRUE(death->retryButton->isEnabled());
    EXPECT_EQ(death->retryButton->getShownFrameName(), "retryBtn.png");
}


// Where the device shares (browser, desktop), the share button hands the picture over at once and
// the reward follows the outcome the device reports, whenever it comes.
class DeviceShareTest : public RewardTest {
protected:
    void SetUp() override {
        RewardTest::SetUp();
        qe::DeviceHooks hooks;
        // Keeps every request and its callback without answering, so a test decides both the
        // outcome and the moment it arrives, even after the scene has gone.
        hooks.shareImage = [this](const qe::ShareRequest& r, qe::ShareDone done) {
            requests.push_back(r);
            pending.push_back(std::move(done));
        };
        qe::DeviceServices::getInstance().install(std::move(hooks));
    }
    void TearDown() override {
        // The hook captures this fixture, so it is removed before the base class takes the rest
        // down.
        qe::DeviceServices::getInstance().reset();
        RewardTest::TearDown();
    }
    // Answers the oldest open share. The callback is moved out and its entry erased before it
    // runs, so a new share started from inside it could join the queue without disturbing this
    // one.
    void finish(qe::ShareOutcome outcome, const std::string& detail = "") {
        ASSERT_FALSE(pending.empty());
        qe::ShareDone done = std::move(pending.front());
        pending.erase(pending.begin());
        done(outcome, detail);
    }
    long savedNuts() { return qe::KeyValueStore::getInstance().getIntegerForKey("nut", -1); }
    // Grows with every share and is not shortened by finish(), so its size tells how many shares
    // were handed over; pending holds only those still unanswered.
    std::vector<qe::ShareRequest> requests;
    std::vector<qe::ShareDone> pending;
};

TEST_F(DeviceShareTest, TheShareButtonHandsThePictureAndTheLinkOverAtOnce) {
    playToPanel({10, 9, 3});
    press(death->shareButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].imagePath, dir + "new_ss_zumbit.png");
    EXPECT_EQ(requests[0].link, PlatformManager::getInstance()->shareLink.storeLink);
    EXPECT_FALSE(requests[0].text.empty());
    EXPECT_FALSE(death->facebookButton->isVisible()) << "no targets to pick: the device's sheet does that";
    press(death->shareButton);
    EXPECT_EQ(requests.size(), 1u) << "one share sheet at a time";
    finish(qe::ShareOutcome::Cancelled);
    press(death->shareButton);
    EXPECT_EQ(requests.size(), 2u) << "a new share once the last one is over";
}

// Each outcome in a row of the table gets a press of its own, so "completed twice" means two
// shares and not one callback run twice. A cancelled or failed share must leave the offer open,
// which the fourth row proves by still paying 50 afterwards.
TEST_F(DeviceShareTest, OnlyACompletedShareAfterANewBestPaysFiftyNutsOnce) {
    using O = qe::ShareOutcome;
    struct Case {
        const char* name;
        int score;  // the best before the run is 9
        std::vector<O> outcomes;
        int gained;
    };
    const Case cases[] = {
        {"cancelled", 12, {O::Cancelled}, 0},
        {"failed", 12, {O::Failed}, 0},
        {"completed", 12, {O::Completed}, 50},
        {"cancelled, then completed", 12, {O::Cancelled, O::Completed}, 50},
        {"completed twice", 12, {O::Completed, O::Completed}, 50},
        {"completed without a new best", 3, {O::Completed}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playToPanel({10, 9, c.score});
        for (O outcome : c.outcomes) {
            press(death->shareButton);
            finish(outcome);
            // Three frames are enough for the coin sound here, since no wait of 30 or 60 frames
            // applies as it does with the two targets.
            frames(3);
        }
        EXPECT_EQ(nutsGained(), c.gained);
        EXPECT_EQ(effectsPlayed("corn/"), c.gained ? 1 : 0);
        // The offer is missing for two reasons: it was paid, or the score of 3 never earned one.
        // After a cancelled share with 12 it must still be there.
        EXPECT_EQ(death->sharePrompt == nullptr, c.gained > 0 || c.score < 9) << "the offer goes with the reward";
        EXPECT_EQ(death->shareRewarded, c.gained > 0);
        if (c.gained) {
            // Read while the result scene is still running, so the save cannot be the menu's.
            EXPECT_EQ(savedNuts(), nutsBefore + c.gained) << "paid nuts are saved at once";
        }
        qe::Director::destroyInstance();
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
        requests.clear();
        pending.clear();
    }
}

TEST_F(DeviceShareTest, AShareCompletedAfterTheSceneIsGoneStillPays) {
    playToPanel({10, 9, 12});
    press(death->shareButton);
    // A shared copy of the state outlives the scene. After leaving, death must not be touched, and
    // the state's empty scene pointer is the way to tell that the scene has gone.
    std::shared_ptr<DeviceShareState> state = death->deviceShare;
    press(death->continueButton);
    frames(10);
    ASSERT_EQ(runningSceneName(), "MenuScene");
    ASSERT_EQ(state->scene, nullptr) << "the result scene is really gone";
    // The callback now runs without a scene, so the nuts have to reach the global count and the
    // store without its help.
    finish(qe::ShareOutcome::Completed, "shared");
    EXPECT_EQ(nutsGained(), 50);
    EXPECT_EQ(savedNuts(), nutsBefore + 50);
    // Lets the menu run on, so that work the callback may have put off gets its turn within the
    // test.
    frames(10);
}

TEST_F(DeviceShareTest, WhereThePictureWentIsShownOnTheScene) {
    playToPanel({10, 9, 3});
    press(death->shareButton);
    finish(qe::ShareOutcome::Completed, "Saved to /home/someone/Pictures/Quillmoor-1.png");
    ASSERT_NE(death->shareNotice, nullptr);
    EXPECT_EQ(death->shareNotice->getParent(), death);
    EXPECT_EQ(death->shareNotice->getString(), "Saved to /home/someone/Pictures/Quillmoor-1.png");
    // The second share carries a detail text as well, yet its outcome is Cancelled, so the earlier
    // notice must stay as it was.
    press(death->shareButton);
    finish(qe::ShareOutcome::Cancelled, "ignored");
    EXPECT_EQ(death->shareNotice->getString(), "Saved to /home/someone/Pictures/Quillmoor-1.png")
        << "only a finished share says where it went";
}

}  // namespace
}  // namespace deathtest
