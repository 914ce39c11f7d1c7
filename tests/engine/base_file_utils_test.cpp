#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base_test_support.h"
#include "engine/base/FileUtils.h"
#include "engine/base/WholeFile.h"

namespace {

// Leaves the shared FileUtils as it found it.
class FileUtilsTest : public ::testing::Test {
protected:
    qe::FileUtils& files = qe::FileUtils::getInstance();
    basetest::TempDir dir;
    std::string savedRoot;
    void SetUp() override {
        savedRoot = files.getResourceRoot();
        files.clearSearchPaths();
        dir.write("root.txt", "root");
        dir.write("same.txt", "from root");
        dir.write("HD/same.txt", "from HD");
        dir.write("HD/tier.txt", "HD tier");
        dir.write("HD/atlas/deep.txt", "HD atlas");
        dir.write("audio/tier.txt", "audio");
        // dir.path ends with a slash; cutting it off makes the tests show that the root gets one
        // added.
        files.setResourceRoot(dir.path.substr(0, dir.path.size() - 1));  // without the slash
    }
    void TearDown() override {
        files.clearSearchPaths();
        files.setResourceRoot(savedRoot);
    }
};

TEST_F(FileUtilsTest, RootComesFirstThenAppendedPathsInOrder) {
    files.addSearchPath("HD");
    files.addSearchPath("HD/atlas/");
    files.addSearchPath("audio");
    files.addSearchPath("HD");  // repeats are ignored
    // Entries are absolute and end in one slash whether or not the caller gave it, so five adds
    // and the root come down to four entries.
    std::vector<std::string> want = {dir.path, dir.path + "HD/", dir.path + "HD/atlas/", dir.path + "audio/"};
    EXPECT_EQ(files.getSearchPaths(), want);

    struct Case { const char* name; std::string path; };
    const Case cases[] = {
        {"root.txt", dir.path + "root.txt"},
        {"same.txt", dir.path + "same.txt"},   // the root wins over HD
        {"tier.txt", dir.path + "HD/tier.txt"},  // HD wins over audio
        {"deep.txt", dir.path + "HD/atlas/deep.txt"},
        {"HD", ""},  // a directory is no file
    };
    for (const Case& c : cases) EXPECT_EQ(files.fullPathForFilename(c.name), c.path) << c.name;
    EXPECT_EQ(files.getStringFromFile("same.txt"), "from root");
}

TEST_F(FileUtilsTest, RelativePathsFollowALaterRootAndAbsolutePathsStayAsTheyAre) {
    basetest::TempDir other;
    other.write("HD/tier.txt", "other HD");
    files.addSearchPath("HD");
    files.addSearchPath(other.path + "HD");
    // The first tree has HD/tier.txt too, so a relative entry still tied to the old root would
    // return that path instead.
    files.setResourceRoot(other.path);
    EXPECT_EQ(files.fullPathForFilename("tier.txt"), other.path + "HD/tier.txt");

    // This lies under the former root, which is no longer searched, so it can only be found as an
    // absolute path.
    std::string absolute = dir.path + "HD/atlas/deep.txt";
    EXPECT_EQ(files.fullPathForFilename(absolute), absolute);
    EXPECT_TRUE(files.isFileExist(absolute));
    EXPECT_FALSE(files.isFileExist(dir.path + "nothing.txt"));
}

// A relative root is taken against the current folder when it is set, in any spelling, so that a
// path the lookup handed out (tier folder included) can be looked up again as it is.
TEST_F(FileUtilsTest, ARelativeRootInAnySpellingBecomesAbsoluteWhenSet) {
    std::string cwd = std::filesystem::current_path().string();
    // The spellings below resolve against the current folder, so it is moved into the temporary
    // tree.
    std::filesystem::current_path(dir.path);
    const char* spellings[] = {"HD", "./HD", "HD/", "HD//", "audio/../HD", "./HD/."};
    for (const char* s : spellings) {
        files.clearSearchPaths();
        files.setResourceRoot(s);
        EXPECT_EQ(files.getResourceRoot(), dir.path + "HD/") << s;
        files.addSearchPath("atlas");
        std::string found = files.fullPathForFilename("deep.txt");
        EXPECT_EQ(found, dir.path + "HD/atlas/deep.txt") << s;
        EXPECT_EQ(files.getStringFromFile(found), "HD atlas") << s;
    }
    files.setResourceRoot("");
    EXPECT_EQ(files.getResourceRoot(), dir.path) << "an empty root is the current folder";
    // Done while the current folder is still the temporary one, so the relative path lands inside
    // it.
    files.setWritablePath("save/here");
    EXPECT_EQ(files.getWritablePath(), dir.path + "save/here/");
    // An empty path drops the explicit folder, and the default choice applies again.
    files.setWritablePath("");
    std::filesystem::current_path(cwd);
    // A later change of the current folder does not move the root.
    files.setResourceRoot(dir.path + "HD");
    EXPECT_EQ(files.getResourceRoot(), dir.path + "HD/");
}

TEST_F(FileUtilsTest, MissingFileIsLoggedOncePerNameAndGivesEmptyData) {
    basetest::LogCapture capture;
    // Filled beforehand, so the check below shows that a failed read clears the caller's buffer.
    std::vector<uint8_t> data = {1, 2, 3};
    EXPECT_FALSE(files.getData("ghost.png", data));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(files.fullPathForFilename("ghost.png"), "");
    EXPECT_EQ(files.getStringFromFile("ghost.png"), "");
    EXPECT_EQ(files.fullPathForFilename("other-ghost.png"), "");
    EXPECT_FALSE(files.isFileExist("silent-ghost.png"));  // a question, not a failed load
    // Three different methods asked for ghost.png, yet one line is logged. The text before the
    // name keeps the line for other-ghost.png from matching.
    EXPECT_EQ(capture.countContaining("WARNING: FILE: file not found: ghost.png"), 1);
    EXPECT_EQ(capture.countContaining("other-ghost.png"), 1);
    EXPECT_EQ(capture.countContaining("silent-ghost.png"), 0);
}

TEST_F(FileUtilsTest, EmptyFileReadsAsEmptyData) {
    dir.write("empty.bin", "");
    std::vector<uint8_t> data = {9};
    // True with no bytes is how an empty file differs from a missing one, which gives false.
    EXPECT_TRUE(files.getData("empty.bin", data));
    EXPECT_TRUE(data.empty());
}

// Restores an environment variable on scope exit.
struct EnvGuard {
    std::string name, old;
    // Tells an unset variable from one set to an empty string, so the destructor can unset it
    // again.
    bool had;
    explicit EnvGuard(const char* n) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        // Copied at once, because a later setenv may invalidate the pointer from getenv.
        if (had) old = v;
    }
    ~EnvGuard() { had ? setenv(name.c_str(), old.c_str(), 1) : unsetenv(name.c_str()); }
};

TEST_F(FileUtilsTest, WritableDirDefaultsToXdgThenHomeAndIsCreated) {
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    basetest::TempDir base;
    files.setWritablePath("");

    setenv("XDG_DATA_HOME", (base.path + "xdg").c_str(), 1);
    std::string w = files.getWritablePath();
    EXPECT_EQ(w, base.path + "xdg/quillmoor/");
    EXPECT_TRUE(std::filesystem::is_directory(w));

    unsetenv("XDG_DATA_HOME");
    setenv("HOME", (base.path + "home").c_str(), 1);
    EXPECT_EQ(files.getWritablePath(), base.path + "home/.local/share/quillmoor/");

    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(files.getWritablePath(), base.path + "home/.local/share/quillmoor/");

    files.setWritablePath(base.path + "explicit/dir");
    EXPECT_EQ(files.getWritablePath(), base.path + "explicit/dir/");
    EXPECT_TRUE(std::filesystem::is_directory(base.path + "explicit/dir"));
    files.setWritablePath("");

    // Without a usable HOME the home is the password database's, never the current folder. (The
    // default folder itself is not made here: it would be in the real home; the game binary run
    // without HOME shows where the save goes.)
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    const std::string passwdHome = me->pw_dir;
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        value ? setenv("HOME", value, 1) : unsetenv("HOME");
        EXPECT_EQ(qe::userHomeFolder(), passwdHome);
    }
}

// A whole-file write never opens a name someone could have planted: a symlink at the old temporary
// name is left alone, and one at the file's own name is replaced by the file, its target untouched.
TEST(WholeFileWrite, PlantedSymlinksAreNeitherFollowedNorWrittenThrough) {
    namespace fs = std::filesystem;
    basetest::TempDir dir;
    const std::string victim = dir.write("elsewhere/victim.txt", "precious");
    struct Case {
        const char* name;
        std::string planted;  // the symlink's name, beside the target
    };
    const Case cases[] = {{"at the temporary name", "save.txt.part"}, {"at the file itself", "save.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir.path + "save.txt");
        fs::remove(dir.path + "save.txt.part");
        fs::create_symlink(victim, dir.path + c.planted);
        const std::string bytes = "the new contents";
        std::string reason;
        ASSERT_TRUE(qe::writeFileWhole(dir.path + "save.txt", bytes.data(), bytes.size(), true, &reason)) << reason;
        EXPECT_EQ(basetest::readFile(victim), "precious");
        EXPECT_FALSE(fs::is_symlink(dir.path + "save.txt"));
        EXPECT_EQ(basetest::readFile(dir.path + "save.txt"), bytes);
        EXPECT_EQ(basetest::partFilesIn(dir.path), c.planted == "save.txt.part" ? 1 : 0) << "only the planted link";
        EXPECT_EQ(fs::is_symlink(dir.path + "save.txt.part"), c.planted == "save.txt.part");
        // The file gets the mode any new file gets, not the temporary file's private one.
        mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(fs::status(dir.path + "save.txt").permissions(), fs::perms(0666 & ~mask));
    }
}

}  // namespace
