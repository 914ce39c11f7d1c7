// A whole first run driven by the checked-in touch script, in the runner's script format: the
// tutorial is passed, a zumbit is rescued by moving the pillow under it, and a fall ends the run.
#include "engine/platform/Script.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

const char* kScript = QM_SOURCE_DIR "/tests/e2e/scripts/gameplay_scene_rescue.txt";
// srand48 with this seed makes 6 the first draw: the run's own seed the script was written for.
const long kSeed = 2345440240L;

struct RunResult {
    int firstShotFrame = -1;
    int tutorialEndFrame = -1;
    int firstRescueFrame = -1;
    int bouncesBeforeRescue = 0;
    int endFrame = -1;
    int score = 0;
    int deathKind = 0;
};

class ScriptedRun : public GameSceneTest {
protected:
    // Plays the script's touches before each frame, as the runner does, until the run has ended.
    RunResult play(const std::vector<qe::ScriptCommand>& script) {
        RunResult r;
        size_t next = 0;
        for (int f = 0; f < 1000 && !game->gameOver; ++f) {
            for (; next < script.size() && script[next].frame == static_cast<unsigned>(f); ++next) {
                const qe::ScriptCommand& c = script[next];
                if (c.kind == qe::ScriptCommand::Kind::Down) touches()->touchBegan(c.id, qe::Vec2(c.x, c.y));
                if (c.kind == qe::ScriptCommand::Kind::Move) touches()->touchMoved(c.id, qe::Vec2(c.x, c.y));
                if (c.kind == qe::ScriptCommand::Kind::Up) touches()->touchEnded(c.id, qe::Vec2(c.x, c.y));
            }
            frame();
            if (r.tutorialEndFrame < 0 && !game->tutorialActive) r.tutorialEndFrame = f;
            if (r.firstShotFrame < 0 && game->shotCount > 0) r.firstShotFrame = f;
            if (r.firstRescueFrame < 0 && game->score > 0) {
                r.firstRescueFrame = f;
                r.bouncesBeforeRescue = effectsPlayed("bounce/");
            }
            r.endFrame = f;
        }
        r.score = game->score;
        r.deathKind = game->gameOver ? game->deathKind : 0;
        return r;
    }
};

TEST_F(ScriptedRun, ScriptPassesTheTutorialRescuesAndEndsByAFall) {
    qe::ScriptParseResult parsed = qe::loadScript(kScript);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    startGame(kSeed, 0);
    RunResult r = play(parsed.commands);
    ASSERT_GE(r.tutorialEndFrame, 0);
    EXPECT_GT(r.firstShotFrame, r.tutorialEndFrame);
    ASSERT_GE(r.firstRescueFrame, 0) << "no zumbit was rescued";
    EXPECT_GE(r.bouncesBeforeRescue, 1) << "the rescue came off the pillow";
    EXPECT_GE(r.score, 1);
    EXPECT_EQ(r.deathKind, 1);
    EXPECT_GT(r.endFrame, r.firstRescueFrame);
    for (int i = 0; i < 90; ++i) frame();
    EXPECT_EQ(qe::Director::getInstance()->getRunningScene()->getName(), "DeathScene");
    EXPECT_EQ(GlobalManager::getInstance()->lastScore, r.score);
}

TEST_F(ScriptedRun, WithoutTheSteeringTheSameRunRescuesNobody) {
    qe::ScriptParseResult parsed = qe::loadScript(kScript);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    std::vector<qe::ScriptCommand> tutorialOnly(parsed.commands.begin(), parsed.commands.begin() + 4);
    startGame(kSeed, 0);
    RunResult r = play(tutorialOnly);
    EXPECT_GE(r.tutorialEndFrame, 0);
    EXPECT_EQ(r.score, 0);
    EXPECT_EQ(r.deathKind, 1);
}

}  // namespace
}  // namespace gametest
