// The replay folder keeps the 10 best runs, the 20 latest and those the save names, each file whole;
// at start it drops what a run left unsaved; the --record target gets the last run (a file) or every
// run (a folder).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <set>
#include <string>

#include "ReplayShelf.h"
#include "engine/base/FileUtils.h"

namespace {

namespace fs = std::filesystem;

void plantFile(const fs::path& path) { std::ofstream(path) << "half"; }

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
    for (int n = 1; n <= 45; ++n) {
        EXPECT_EQ(tq::WriteReplay(run(scoreOf(n)), 0), "run-" + std::to_string(n) + ".qmr");
        // Run 3 is named by the save (say, a record kept from another ordering).
        tq::PruneReplays({3});
    }
    std::set<int> expected = {3};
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
    tq::WriteReplay(run(3), 0);
    tq::WriteReplay(run(5), 0);
    EXPECT_TRUE(fs::exists(dir / "every" / "run-1.qmr"));
    EXPECT_TRUE(fs::exists(dir / "every" / "run-2.qmr"));
    tq::SetRecordTarget((dir / "last.qmr").string());
    tq::WriteReplay(run(8), 0);
    tq::WriteReplay(run(2), 0);
    qe::RecordingDecodeResult last = qe::readRecordingFile((dir / "last.qmr").string());
    ASSERT_TRUE(last.ok) << last.error;
    EXPECT_EQ(last.recording.value("score"), "2");
    EXPECT_EQ(tq::ListKeptReplays().size(), 4u);
}

// A number the save still names is never taken again, even with its file gone: a new run must not
// show up behind an old record.
TEST_F(ReplayShelfTest, NumbersGoAboveTheFolderAndTheSave) {
    EXPECT_EQ(tq::WriteReplay(run(1), 7), "run-8.qmr");
    EXPECT_EQ(tq::WriteReplay(run(1), 3), "run-9.qmr");
    EXPECT_EQ(tq::WriteReplay(run(1), 0), "run-10.qmr");
    // A save edited to name the last numbers there are: nothing wraps, the run is not kept.
    EXPECT_EQ(tq::WriteReplay(run(1), 999999999), "");
    EXPECT_EQ(tq::WriteReplay(run(1), 2147483647), "");
    EXPECT_EQ(tq::WriteReplay(run(1), 999999998), "run-999999999.qmr");
}

TEST_F(ReplayShelfTest, StartRemovesReplaysTheSaveNeverCommittedAndTemporaries) {
    struct Case {
        const char* name;
        int lastCommitted;
        std::set<int> named;
        std::set<int> left;  // of the files 1..6
    };
    const Case cases[] = {
        {"runs after the latest saved one go", 4, {2, 4}, {1, 2, 3, 4}},
        {"a number the save names stays", 4, {6}, {1, 2, 3, 4, 6}},
        {"a fresh save keeps none", 0, {}, {}},
        {"a save from before the note keeps all", -1, {}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        for (int n = 1; n <= 6; ++n) ASSERT_EQ(tq::WriteReplay(run(n), 0), "run-" + std::to_string(n) + ".qmr");
        // What a kill between creating the temporary and renaming it leaves.
        plantFile(dir / "data" / "replays" / ".run-7.qmr.a1B2c3");
        tq::RemoveUncommittedReplays(c.lastCommitted, c.named);
        std::set<int> left;
        for (const auto& e : fs::directory_iterator(dir / "data" / "replays")) {
            int n = tq::ReplayNumber(e.path().filename().string());
            EXPECT_GT(n, 0) << "only replays are left: " << e.path();
            left.insert(n);
        }
        EXPECT_EQ(left, c.left);
    }
}

}  // namespace
