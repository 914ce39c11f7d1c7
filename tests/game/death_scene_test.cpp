// The result scene's construction: the books settled in their order on a real save file, the
// leaderboard report, the retry lock, the faller of the opening, and stepping during the fade in.
#include "GameScene.h"
#include "SkeletonAnimation.h"
#include "death_harness.h"
#include "engine/scene/Transition.h"
#include "engine/ui/Button.h"

namespace deathtest {
namespace {

using BooksTest = DeathSceneTest;
using PanelTest = DeathSceneTest;
using OpeningTest = DeathSceneTest;

// Rows of a query on the save file, each row's columns joined by ':'.
std::vector<std::string> query(const std::string& db, const char* sql) {
    // Rows come back in the order the statement gives them. A statement that cannot be prepared,
    // for instance because its table does not exist, gives an empty result.
    std::vector<std::string> rows;
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            // The separator goes before every column but the first, so a key and value of hiscore
            // and 9 become "hiscore:9".
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row += (i ? ":" : "") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows.push_back(row);
        }
    }
    // The statement goes before its connection, since sqlite3_close refuses while one is still
    // open. Finalizing null does nothing, so a failed prepare takes the same way out.
    sqlite3_finalize(st);
    sqlite3_close(h);
    return rows;
}

// The books are settled in their order (death, report, best score) and reach the file in one commit:
// no moment of the file holds the new death without the raised best score and the report.
TEST_F(BooksTest, OneCommitHoldsTheDeathTheBestScoreAndTheReport) {
    std::string db = qe::KeyValueStore::getInstance().path();
    std::vector<std::vector<std::string>> commits;
    // query() opens a connection of its own for each read, so a photo holds what is committed to
    // the file and not what the store still has pending.
    qe::KeyValueStore::setCommitListener([&] {
        std::vector<std::string> photo = query(db, "SELECT key, value FROM kv WHERE key IN ('killed', 'hiscore') ORDER BY key");
        // Ordering by rowid keeps the order of insertion, so the expected rows also check that the
        // score is reported before the kills.
        for (const std::string& row : query(db, "SELECT kind, value FROM leaderboard ORDER BY rowid")) photo.push_back(row);
        commits.push_back(photo);
    });
    // 7 earlier deaths, a best of 5 and a score of 9: this death makes killed 8, and 9 > 5 raises
    // hiscore to 9.
    build({7, 5, 9});
    // The listener holds references to db and commits, locals of this test, so it must be gone
    // before they are; TearDown still works on the store after that.
    qe::KeyValueStore::setCommitListener(nullptr);
    ASSERT_EQ(commits.size(), 1u) << ::testing::PrintToString(commits);
    EXPECT_EQ(commits[0], (std::vector<std::string>{"hiscore:9", "killed:8", "score:9", "kills:8"}))
        << "the report carries the death total that includes this death";
}

TEST_F(BooksTest, BestScoreRisesOnlyOnAStrictlyHigherScore) {
    struct Case {
        const char* name;
        Progress p;
        bool newBest;
        int bestAfter;
    };
    const Case cases[] = {
        {"higher", {10, 5, 6}, true, 6},
        {"equal", {10, 5, 5}, false, 5},
        {"zero on zero", {10, 0, 0}, false, 0},
        {"lower", {10, 5, 2}, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.p);
        EXPECT_EQ(death->newHighScore, c.newBest);
        EXPECT_EQ(GlobalManager::getInstance()->getHighScore(), c.bestAfter);
        // The store lives on from case to case, while build() sets the old best only in
        // GlobalManager. After "higher" leaves 6 in the store, reading 5 in "equal" shows that the
        // best is written even when it did not rise.
        EXPECT_EQ(qe::KeyValueStore::getInstance().getIntegerForKey("hiscore", -1), c.bestAfter);
        // Here the deaths before this one count: 10 give 10 objects, and 11 with a new best.
        EXPECT_EQ(death->deadPlayers.size(), size_t(c.p.deaths) + (c.newBest ? 1 : 0)) << "high-score object";
        qe::Director::destroyInstance();
    }
}

TEST_F(PanelTest, RetryIsLockedOnTheFirstThreeDeathsAndOnEveryNewBest) {
    struct Case {
        const char* name;
        Progress p;
        bool locked;
    };
    // The progress is that before the run, so deaths of 2 means the third death, the last locked
    // one, and 3 the fourth. Scores in those two cases stay below the best, leaving the death
    // count alone to decide.
    const Case cases[] = {
        {"first death ever", {0, 0, 0}, true},
        {"third death", {2, 9, 3}, true},
        {"fourth death", {3, 9, 3}, false},
        {"later death, equal score", {20, 9, 9}, false},
        {"later death, new best", {20, 9, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.p);
        EXPECT_EQ(death->retryButton->isEnabled(), !c.locked);
        EXPECT_EQ(death->retryButton->getShownFrameName(), c.locked ? "retryBtn_dis.png" : "retryBtn.png");
        for (qe::ui::Button* hidden : {death->continueButton, death->shareButton, death->facebookButton, death->twitterButton})
            EXPECT_FALSE(hidden->isVisible());
        qe::Director::destroyInstance();
    }
}

TEST_F(PanelTest, UnlockedRetryDuringTheOpeningStartsARunAtOnceWithoutAScreenshot) {
    build({10, 9, 3});
    frames(10);
    qe::ui::Button* retry = death->retryButton;
    // The button's middle is given in its own coordinates, half its content size, and turned into
    // the world coordinates that tap() sends.
    tap(retry->convertToWorldSpace(qe::Vec2(retry->getContentSize().width / 2, retry->getContentSize().height / 2)));
    frame();
    EXPECT_EQ(runningSceneName(), "GameScene");
    // 300 frames are five seconds, time for a screenshot scheduled by the abandoned result scene
    // to show up as a file.
    frames(300);
    EXPECT_FALSE(std::filesystem::exists(dir + "new_ss_zumbit.png"));
}

TEST_F(PanelTest, LockedRetryIgnoresTaps) {
    // One earlier death makes this the second, within the locked three.
    build({1, 9, 3});
    qe::ui::Button* retry = death->retryButton;
    qe::Vec2 centre = retry->convertToWorldSpace(qe::Vec2(retry->getContentSize().width / 2, retry->getContentSize().height / 2));
    // The taps are 20 frames apart, so they fall at different moments of the first 100 frames.
    for (int i = 0; i < 5; ++i) {
        tap(centre);
        frames(20);
    }
    EXPECT_EQ(runningSceneName(), "DeathScene");
}

TEST_F(OpeningTest, FallerFollowsTheKindOfTheCreatureThatEndedTheRun) {
    struct Case {
        int kind;
        const char* animation;  // nullptr: no faller
        bool spins;
    };
    const Case cases[] = {{1, "fall", false}, {3, "death", true}, {2, nullptr, false}, {0, nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        build({10, 9, 3}, c.kind);
        if (!c.animation) {
            EXPECT_EQ(death->fallNode->getChildrenCount(), 0u);
        } else {
            ASSERT_EQ(death->fallNode->getChildrenCount(), 1u);
            auto* faller = dynamic_cast<qe::SkeletonAnimation*>(death->fallNode->getChildren()[0]);
            ASSERT_NE(faller, nullptr);
            EXPECT_EQ(faller->getCurrentAnimation(0), c.animation);
            EXPECT_FLOAT_EQ(faller->getTimeScale(), 3.0f);
            frames(30);
            // 30 frames are half a second, so 50 degrees means a spin of 100 degrees a second.
            EXPECT_NEAR(faller->getRotation(), c.spins ? 50.0f : 0.0f, 0.01f);
        }
        qe::Director::destroyInstance();
    }
}

TEST_F(OpeningTest, SceneStepsDuringTheFadeThatBringsItInWhileTheGameSceneStillRuns) {
    GlobalManager::getInstance()->rescueCount = 3;
    build({10, 9, 3});
    qe::Director* d = qe::Director::getInstance();
    d->replaceScene(GameScene::createScene());
    // The replacement is carried out by the next frame; before it, the running scene is not yet
    // the game scene.
    frame();
    auto* game = dynamic_cast<GameScene*>(d->getRunningScene()->getChildren().at(0));
    ASSERT_NE(game, nullptr);
    frames(5);
    GlobalManager::getInstance()->lastScore = 2;
    d->replaceScene(qe::TransitionFade::create(0.5f, DeathScene::createScene(1)));
    frame();
    ASSERT_TRUE(d->isInTransition());
    qe::Scene* incoming = d->getSceneStack().back();
    auto* next = dynamic_cast<DeathScene*>(incoming->getChildren().at(0));
    ASSERT_NE(next, nullptr);
    float gameElapsed = game->elapsedTime;
    // With the frame above this makes 11 of the roughly 30 frames a 0.5 s fade takes, so both
    // scenes are still alive and the game pointer is valid.
    frames(10);
    EXPECT_TRUE(d->isInTransition());
    // The small allowance is for rounding when 1/60 is summed as a float.
    EXPECT_GT(next->elapsed, 10 * kDt - 1e-5f) << "steps from the start of the fade";
    EXPECT_GT(game->elapsedTime, gameElapsed) << "the game scene keeps running until the fade ends";
}

}  // namespace
}  // namespace deathtest
