// The desktop's share: which folder a picture goes to (environment, user-dirs.dirs, ~/Pictures), the
// copy it makes there with a fresh name each time, and the failures it reports instead of completing.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/base/DeviceServices.h"
#include "engine/base/Log.h"
#include "engine/platform/PicturesFolderShare.h"

namespace {

namespace fs = std::filesystem;

// The fixture builds a throwaway home under /tmp and EnvVar points the process at it for the
// length of a scope. The tests then ask picturesFolder which folder it picks, or run the share
// hook or savePictureToFolder and compare the reported outcome with what is on disk. The last test
// touches no files: it drives the process-wide DeviceServices object and resets it at both ends.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string here, so a missing copy fails the
    // comparison with the picture's bytes instead of throwing.
    s << f.rdbuf();
    return s.str();
}

void spit(const fs::path& p, const std::string& text) {
    // An output stream does not create folders, and .config is deleted before each folder case, so
    // the parent has to be made first.
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the caller goes on.
    std::ofstream(p, std::ios::binary) << text;
}

// Sets (or unsets, with nullopt) an environment variable for the test's lifetime.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string at once, because the pointer from getenv may go stale when the
        // variable is set below. A variable that was set but empty is remembered as empty, not as
        // unset.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Objects in one scope are undone in reverse order, and also when an ASSERT leaves the test
    // early.
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Not a copy: the name must outlive the object, which the string literals passed in this file
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

class PicturesShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/qm-pictures-XXXXXX";
        root = mkdtemp(tmpl);
        home = root / "home";
        fs::create_directories(home);
        // Keeps warnings that the tests provoke out of the output; TearDown puts the level back to
        // Info.
        qe::setLogLevel(qe::LogLevel::Error);
    }
    void TearDown() override {
        qe::setLogLevel(qe::LogLevel::Info);
        // Removes symbolic links themselves without following them.
        fs::remove_all(root);
    }
    fs::path root, home;
};

TEST_F(PicturesShareTest, TheFolderComesFromTheEnvironmentThenUserDirsThenHome) {
    // Folders that exist: two in the home, one elsewhere, and a link in the home that leads out.
    const fs::path outside = root / "elsewhere";
    for (const fs::path& p : {home / "Bilder", home / "Shots", outside / "pics"}) fs::create_directories(p);
    // The path of this link lies in the home but its target does not, so a check on the written
    // path alone would let it through. The next link stays inside and must be accepted under its
    // target's name, Shots.
    fs::create_symlink(outside / "pics", home / "Escape");
    fs::create_symlink(home / "Shots", home / "Linked");
    spit(home / "afile", "not a folder");
    const std::string out = outside.string();
    struct Case {
        const char* name;
        std::optional<std::string> xdgPictures;
        std::string userDirsLine;  // written to $HOME/.config/user-dirs.dirs when not empty
        std::string expected;      // relative to HOME, or absolute
        bool refused;              // a named folder refused: logged, and ~/Pictures used
    };
    const Case cases[] = {
        {"nothing set", std::nullopt, "", "Pictures", false},
        {"user-dirs with $HOME", std::nullopt, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "Bilder", false},
        {"user-dirs absolute", std::nullopt, "XDG_PICTURES_DIR=\"" + out + "/pics\"", out + "/pics", false},
        {"user-dirs unquoted is ignored", std::nullopt, "XDG_PICTURES_DIR=$HOME/Odd", "Pictures", false},
        {"user-dirs relative is ignored", std::nullopt, "XDG_PICTURES_DIR=\"Odd\"", "Pictures", false},
        {"environment wins", out + "/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", out + "/pics", false},
        {"relative environment is ignored", std::string("shots"), "", "Pictures", false},
        {"a link inside the home is resolved", std::nullopt, "XDG_PICTURES_DIR=\"$HOME/Linked\"", "Shots", false},
        {"environment through ..", (home / "Bilder/../Shots").string(), "", "Pictures", true},
        {"user-dirs through ..", std::nullopt, "XDG_PICTURES_DIR=\"$HOME/../elsewhere/pics\"", "Pictures", true},
        {"user-dirs leading out of the home", std::nullopt, "XDG_PICTURES_DIR=\"$HOME/Escape\"", "Pictures", true},
        {"a folder that does not exist", out + "/none", "", "Pictures", true},
        {"a file, not a folder", (home / "afile").string(), "", "Pictures", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise a case with no user-dirs line would read the file left by the case before it.
        fs::remove_all(home / ".config");
        if (!c.userDirsLine.empty()) spit(home / ".config/user-dirs.dirs", "# written by a test\n" + c.userDirsLine + "\n");
        EnvVar h("HOME", home.string());
        EnvVar x("XDG_PICTURES_DIR", c.xdgPictures);
        // Unset so that the lookup falls back to .config in the test's home, whatever the machine
        // running the test has set.
        EnvVar cfg("XDG_CONFIG_HOME", std::nullopt);
        std::string want = c.expected.front() == '/' ? c.expected : (home / c.expected).string();
        // canonical throws on a path that does not exist, and nothing here creates Pictures, so
        // that one is compared as written. The others exist and are compared with links resolved,
        // also those in the path of the temporary folder.
        if (c.expected != "Pictures") want = fs::canonical(want).string();
        std::vector<std::string> warnings;
        qe::setLogSink([&](qe::LogLevel level, const std::string& line) {
            if (level == qe::LogLevel::Warning) warnings.push_back(line);
        });
        // SetUp left the level at Error; it is lowered for this one call so that the sink sees
        // warnings.
        qe::setLogLevel(qe::LogLevel::Info);
        EXPECT_EQ(qe::picturesFolder(), want);
        // The sink refers to this iteration's warnings, so it must be gone before the loop body
        // ends.
        qe::setLogSink(nullptr);
        qe::setLogLevel(qe::LogLevel::Error);
        if (c.refused) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("SHARE: the pictures folder "), std::string::npos) << warnings[0];
            EXPECT_NE(warnings[0].find("pictures go to " + (home / "Pictures").string()), std::string::npos) << warnings[0];
        } else {
            // The streamed part is evaluated only when the expectation fails, and then there is an
            // element to print.
            EXPECT_TRUE(warnings.empty()) << warnings[0];
        }
    }
    // Without HOME the home comes from the password database.
    EnvVar noHome("HOME", std::nullopt);
    EnvVar noXdg("XDG_PICTURES_DIR", std::nullopt);
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(qe::picturesFolder(), std::string(me->pw_dir) + "/Pictures");
}

TEST_F(PicturesShareTest, EachShareLeavesAWholeCopyUnderANewNameAndSaysWhere) {
    EnvVar h("HOME", home.string());
    EnvVar x("XDG_PICTURES_DIR", std::nullopt);
    EnvVar cfg("XDG_CONFIG_HOME", std::nullopt);
    // Only the signature is real, so this passes only while the share copies the bytes without
    // decoding them.
    std::string picture = "\x89PNG\r\n\x1a\n pretend picture bytes";
    spit(root / "shot.png", picture);
    qe::ShareHook share = qe::makePicturesFolderShare();
    std::vector<std::string> where;
    // Two shares of the same picture back to back, so the name has to differ even when the clock
    // has hardly moved. The callback must run before share returns, as the list is read right
    // after the loop.
    for (int i = 0; i < 2; ++i)
        share({(root / "shot.png").string(), "text", "link"}, [&](qe::ShareOutcome o, const std::string& detail) {
            EXPECT_EQ(o, qe::ShareOutcome::Completed);
            where.push_back(detail);
        });
    ASSERT_EQ(where.size(), 2u);
    std::vector<fs::path> saved;
    // Directory order is unspecified, so these entries are only counted; the paths to check come
    // from the messages.
    for (const auto& e : fs::directory_iterator(home / "Pictures")) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 2u) << "a second share never overwrites the first, and no .part file stays";
    for (const std::string& line : where) {
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        ASSERT_EQ(line.rfind("Saved to " + (home / "Pictures").string() + "/Quillmoor-", 0), 0u) << line;
        // Whatever follows the prefix is taken as the path, so the message must end with the file
        // name.
        fs::path file = line.substr(std::string("Saved to ").size());
        EXPECT_EQ(file.extension(), ".png");
        EXPECT_EQ(slurp(file), picture);
    }
    EXPECT_NE(where[0], where[1]);
}

TEST_F(PicturesShareTest, FailuresAreReportedAndLeaveNothingBehind) {
    spit(root / "shot.png", "bytes");
    spit(root / "blocker", "a file where the folder should be");
    struct Case {
        const char* name;
        std::string image;
        std::string folder;
    };
    // The table holds only paths, so empty.png can be written after it. "blocker/sub" cannot be
    // created because its parent is a regular file.
    const Case cases[] = {
        {"missing picture", (root / "none.png").string(), (root / "out").string()},
        {"empty picture", (root / "empty.png").string(), (root / "out").string()},
        {"folder cannot be made", (root / "shot.png").string(), (root / "blocker/sub").string()},
        {"no folder at all", (root / "shot.png").string(), ""},
    };
    spit(root / "empty.png", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string detail;
        EXPECT_EQ(qe::savePictureToFolder({c.image, "", ""}, c.folder, detail), qe::ShareOutcome::Failed);
        EXPECT_FALSE(detail.empty());
        // The first two cases name this folder, so the picture has to be checked before the folder
        // is made.
        EXPECT_FALSE(fs::exists(root / "out")) << "nothing made for a share that failed";
    }
}

TEST(DeviceServicesTest, WithoutHooksASharesFailsAtOnceAndTheAwakeWishReachesALaterHook) {
    qe::DeviceServices& device = qe::DeviceServices::getInstance();
    device.reset();
    qe::setLogLevel(qe::LogLevel::Error);
    // Stays empty if the callback does not run, and an empty optional never equals Failed, so the
    // check below also proves that the answer came at once.
    std::optional<qe::ShareOutcome> got;
    device.shareImage({"x.png", "", ""}, [&](qe::ShareOutcome o, const std::string&) { got = o; });
    EXPECT_EQ(got, qe::ShareOutcome::Failed);
    EXPECT_FALSE(device.canShareImage());
    device.vibrate(50);  // no hook: nothing happens

    // Wished before a hook exists: install must pass it on as true. The repeated true is then
    // silent, the first false is told and the second is not, which gives {true, false}.
    device.setKeepAwake(true);
    std::vector<bool> told;
    std::vector<int> buzzes;
    qe::DeviceHooks hooks;
    hooks.keepAwake = [&](bool on) { told.push_back(on); };
    hooks.vibrate = [&](int ms) { buzzes.push_back(ms); };
    device.install(std::move(hooks));
    device.setKeepAwake(true);
    device.setKeepAwake(false);
    device.setKeepAwake(false);
    device.vibrate(40);
    // A length of zero must not reach the hook, so 40 stays the only entry.
    device.vibrate(0);
    EXPECT_EQ(told, (std::vector<bool>{true, false})) << "told on install, then only changes";
    EXPECT_EQ(buzzes, std::vector<int>{40});
    // The hooks refer to told and buzzes, which end with this test, so they must not be called
    // after it.
    device.reset();
    qe::setLogLevel(qe::LogLevel::Info);
}

}  // namespace
