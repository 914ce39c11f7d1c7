// What every run sets up before launch: the resource root, the writable folder, the log file and
// the seed of the game's random stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/RunnerSetup.h"
#include "engine/scene/ErrorStop.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder with an empty "res" in it, and puts back the process-wide
// resource root and writable path afterwards, since applyCommonOptions changes both.
class RunnerSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("platform_setup_test_" + std::to_string(::getpid()));
        // Clears what a run that ended early under the same process id may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "res");
        savedRoot_ = qe::FileUtils::getInstance().getResourceRoot();
        savedWritable_ = qe::FileUtils::getInstance().getWritablePath();
    }
    void TearDown() override {
        // Comes before remove_all because a test may have pointed the log at a file inside dir_.
        qe::setLogFile("");
        qe::FileUtils::getInstance().setResourceRoot(savedRoot_);
        qe::FileUtils::getInstance().setWritablePath(savedWritable_);
        fs::remove_all(dir_);
    }
    // The smallest set of options that applyCommonOptions accepts. Tests change one field of it,
    // so a refusal can come only from that field.
    qe::RunnerOptions options() const {
        qe::RunnerOptions o;
        o.resources = (dir_ / "res").string();
        return o;
    }
    fs::path dir_;
    std::string savedRoot_, savedWritable_;
};

TEST_F(RunnerSetupTest, ResourceRootIsTheFlagElseTheBuildsFolderElseTheWorkingOne) {
    const std::string res = (dir_ / "res").string();
    const std::string none = (dir_ / "absent").string();
    // The flag is returned although no folder "given" was made: here it is not checked, and a
    // missing folder is refused later by applyCommonOptions. The build's folder, by contrast, is
    // used only if it exists.
    EXPECT_EQ(qe::chooseResourceRoot("given", res), "given");
    EXPECT_EQ(qe::chooseResourceRoot("", res), res);
    EXPECT_EQ(qe::chooseResourceRoot("", none), "Resources");
    EXPECT_EQ(qe::chooseResourceRoot("", ""), "Resources");
}

TEST_F(RunnerSetupTest, CreatesTheWritableFolderAndUsesTheResources) {
    qe::RunnerOptions o = options();
    // Neither "a" nor "b" exists yet, so the whole chain of folders has to be created.
    o.writableDir = (dir_ / "a" / "b").string();
    o.logFile = (dir_ / "run.log").string();
    qe::SetupResult r = qe::applyCommonOptions(o, "");
    ASSERT_EQ(r.status, qe::kExitOk) << r.error;
    EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b"));
    // Both paths come back with a trailing slash that the options did not have.
    EXPECT_EQ(qe::FileUtils::getInstance().getWritablePath(), o.writableDir + "/");
    EXPECT_EQ(qe::FileUtils::getInstance().getResourceRoot(), o.resources + "/");
    EXPECT_TRUE(fs::exists(dir_ / "run.log"));
}

// The flag and the built-in ./Resources fallback alike end up absolute, whatever the current folder
// is later.
TEST_F(RunnerSetupTest, RelativeResourceRootsAreMadeAbsoluteAgainstTheCurrentFolder) {
    // The current folder belongs to the whole process, so it is saved here and restored at the
    // end, before TearDown deletes the folder the test moved into.
    const fs::path cwd = fs::current_path();
    fs::create_directories(dir_ / "Resources");
    fs::current_path(dir_);
    struct Case {
        std::string given, compiled;
        fs::path root;
    };
    // "res" and "./res/" must give the same root: the "./" is dropped and there is exactly one
    // slash at the end.
    const Case cases[] = {{"res", "", dir_ / "res"},
                          {"./res/", "", dir_ / "res"},
                          {"", (dir_ / "absent").string(), dir_ / "Resources"},
                          {"", "", dir_ / "Resources"}};
    for (const Case& c : cases) {
        qe::RunnerOptions o;
        o.resources = c.given;
        qe::SetupResult r = qe::applyCommonOptions(o, c.compiled);
        // EXPECT rather than ASSERT, since an early return would skip restoring the current
        // folder.
        EXPECT_EQ(r.status, qe::kExitOk) << c.given << r.error;
        EXPECT_EQ(qe::FileUtils::getInstance().getResourceRoot(), c.root.string() + "/") << c.given;
    }
    fs::current_path(cwd);
}

TEST_F(RunnerSetupTest, RefusesWhatCannotBeUsed) {
    struct Case {
        const char* what;
        qe::RunnerOptions options;
        int status;
    };
    qe::RunnerOptions noResources = options();
    noResources.resources = (dir_ / "absent").string();
    qe::RunnerOptions badLog = options();
    badLog.logFile = (dir_ / "absent" / "run.log").string();
    qe::RunnerOptions badWritable = options();
    // Its parent is created below as a regular file, so no folder can be made under it.
    badWritable.writableDir = (dir_ / "file" / "sub").string();
    { std::FILE* f = std::fopen((dir_ / "file").c_str(), "w"); std::fclose(f); }  // a file in the way
    const Case cases[] = {{"missing resources", noResources, qe::kExitDataError},
                          {"log in a missing folder", badLog, qe::kExitFailure},
                          {"writable dir under a file", badWritable, qe::kExitFailure}};
    for (const Case& c : cases) {
        qe::SetupResult r = qe::applyCommonOptions(c.options, "");
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        // Only missing resources raise the error stop; the log and writable folder failures are
        // reported through the result alone.
        EXPECT_EQ(qe::errorStopRaised(), c.status == qe::kExitDataError) << c.what;
        // The flag outlives the call. Left raised by the first row, it would fail the check of the
        // next two, which expect it down.
        qe::clearErrorStopForTests();
    }
}

TEST_F(RunnerSetupTest, SeedRestartsTheGameStreamAndNoSeedLeavesItAlone) {
    // Records the first two numbers of the stream for this seed, to be recognised after the calls
    // below.
    srand48(12345);
    const long first = lrand48(), second = lrand48();

    qe::RunnerOptions seeded = options();
    // Whether to seed is a flag of its own, so no seed value has to mean "none".
    seeded.seedGiven = true;
    seeded.seed = 12345;
    lrand48();  // move the stream on, so only a reseed brings it back
    ASSERT_EQ(qe::applyCommonOptions(seeded, "").status, qe::kExitOk);
    EXPECT_EQ(lrand48(), first);

    // Without a seed the stream goes on from where the last draw left it, so the next number is
    // the second one. A reseed here would give the first again.
    ASSERT_EQ(qe::applyCommonOptions(options(), "").status, qe::kExitOk);
    EXPECT_EQ(lrand48(), second);
}

}  // namespace
