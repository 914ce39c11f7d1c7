// The replay folder keeps the 10 best runs and the 20 latest, each file whole; the --record target
// gets the last run (a file) or every run (a folder).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <set>
#include <string>

#include "ReplayShelf.h"
#include "engine/base/FileUtils.h"

namespace {

namespace fs = std::filesystem;

class ReplayShelfTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qm-shelf-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        saved = qe::FileUtils::getInstance().getWritablePath();
        qe::FileUtils::getInstance().setWritablePath((dir / "data").string());
    }
    void TearDown() override {
        tq::SetRecordTarget("");
        qe::FileUtils::getInstance().setWritablePath(saved);
        fs::remove_all(dir);
    }
    static qe::Recording run(int score) {
        qe::Recording r;
        r.frameTimes = {1.0f / 60};
        r.set("score", std::to_string(score));
        return r;
    }
    fs::path dir;
    std::string saved;
};

TEST_F(ReplayShelfTest, KeepsTheTenBestAndTheTwentyLatest) {
    // Scores of runs 1..45: a few high ones early, ties among them, and low ones later.
    auto scoreOf = [](int n) { return n <= 15 ? (n * 7) % 16 : n % 3; };
    for (int n = 1; n <= 45; ++n) EXPECT_EQ(tq::KeepReplay(run(scoreOf(n))), "run-" + std::to_string(n) + ".qmr");
    std::set<int> expected;
    for (int n = 26; n <= 45; ++n) expected.insert(n);
    // The best ten of all 45, the earlier run first among equals.
    std::vector<std::pair<int, int>> all;
    for (int n = 1; n <= 45; ++n) all.push_back({-scoreOf(n), n});
    std::sort(all.begin(), all.end());
    for (int i = 0; i < 10; ++i) expected.insert(all[i].second);
    std::set<int> kept;
    for (const tq::KeptReplay& r : tq::ListKeptReplays()) {
        kept.insert(r.number);
        EXPECT_EQ(r.score, scoreOf(r.number));
    }
    EXPECT_EQ(kept, expected);
    for (const auto& e : fs::directory_iterator(dir / "data" / "replays"))
        EXPECT_EQ(e.path().extension(), ".qmr") << "no temporary is left behind: " << e.path();
}

TEST_F(ReplayShelfTest, RecordTargetGetsTheLastRunOrEveryRun) {
    tq::SetRecordTarget((dir / "every").string() + "/");
    tq::KeepReplay(run(3));
    tq::KeepReplay(run(5));
    EXPECT_TRUE(fs::exists(dir / "every" / "run-1.qmr"));
    EXPECT_TRUE(fs::exists(dir / "every" / "run-2.qmr"));
    tq::SetRecordTarget((dir / "last.qmr").string());
    tq::KeepReplay(run(8));
    tq::KeepReplay(run(2));
    qe::RecordingDecodeResult last = qe::readRecordingFile((dir / "last.qmr").string());
    ASSERT_TRUE(last.ok) << last.error;
    EXPECT_EQ(last.recording.value("score"), "2");
    EXPECT_EQ(tq::ListKeptReplays().size(), 4u);
}

}  // namespace
