// Where the real game binary writes: without HOME its save goes to the home the password database
// gives the user, never into the current folder; the files a script asks for are written whole and
// replace a symlink planted at their name (or beside it) instead of writing through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runner_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::runGame;
using e2e::TempDir;
using e2e::writeFile;

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

#ifdef QM_NSS_WRAPPER
// The password database is the test's own (nss_wrapper, preloaded): the game's user has its home in
// the test's folder, so the run shows where the save goes without touching the real home.
TEST(WritePlaces, WithoutHomeTheSaveGoesToThePasswordDatabasesHomeNotTheCurrentFolder) {
    TempDir dir("nohome");
    const fs::path home = dir.path() / "home", cwd = dir.path() / "cwd";
    fs::create_directories(home);
    fs::create_directories(cwd);
    writeFile(dir.file("passwd"), "player:x:" + std::to_string(getuid()) + ":" + std::to_string(getgid()) +
                                      ":Player:" + home.string() + ":/bin/sh\n");
    writeFile(dir.file("group"), "players:x:" + std::to_string(getgid()) + ":\n");
    const char* asan = std::getenv("ASAN_OPTIONS");
    const e2e::EnvChanges env = {
        {"HOME", std::nullopt},
        {"XDG_DATA_HOME", std::nullopt},
        {"LD_PRELOAD", std::string(QM_NSS_WRAPPER)},
        {"NSS_WRAPPER_PASSWD", dir.file("passwd")},
        {"NSS_WRAPPER_GROUP", dir.file("group")},
        // Under AddressSanitizer the preloaded library comes before its runtime; that is fine here.
        {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"},
    };
    // The wrapper must answer for this user before the game runs: otherwise the real home would be
    // written.
    const std::string probe = "env -u HOME LD_PRELOAD=" + std::string(QM_NSS_WRAPPER) + " NSS_WRAPPER_PASSWD=" +
                              dir.file("passwd") + " NSS_WRAPPER_GROUP=" + dir.file("group") + " getent passwd " +
                              std::to_string(getuid());
    std::string answer;
    if (FILE* p = popen(probe.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) answer += buf;
        pclose(p);
    }
    ASSERT_NE(answer.find(":" + home.string() + ":"), std::string::npos) << "the wrapper does not answer: " << answer;
    auto r = runGame({"--headless", "--no-render", "--autoplay", "--seed", "4", "--frames", "600", "--resources",
                      QM_RESOURCES, "--log", dir.file("log.txt"), "--report", dir.file("report.json")},
                     dir, env, cwd.string());
    const std::string log = readFile(dir.file("log.txt"));
    ASSERT_NE(log.find("RUNNER: saving in " + home.string() + "/.local/share/quillmoor/"), std::string::npos)
        << log << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(home / ".local/share/quillmoor/save.db"));
    EXPECT_GT(e2e::storedValue((home / ".local/share/quillmoor/save.db").string(), "musicon"), -1)
        << "the menu's save reached the store";
    EXPECT_TRUE(entriesOf(cwd).empty()) << "nothing is written into the current folder";
}
#endif

// A script's `ui` and `shot` files, each with a symlink planted at its name and at the old temporary
// name beside it: the links' targets keep their bytes, and the files written are the real ones.
TEST(WritePlaces, AScriptsUiAndShotFilesReplacePlantedSymlinksWithoutWritingThroughThem) {
    TempDir dir("planted");
    const fs::path out = dir.path() / "out", victims = dir.path() / "victims";
    fs::create_directories(out);
    fs::create_directories(victims);
    const std::vector<std::string> planted = {"tree.json", "tree.json.part", "shot.png", "shot.png.part"};
    for (const std::string& name : planted) {
        writeFile((victims / name).string(), "precious " + name);
        fs::create_symlink(victims / name, out / name);
    }
    writeFile(dir.file("script.txt"), "40 ui " + (out / "tree.json").string() + "\n40 shot " +
                                          (out / "shot.png").string() + "\n50 quit\n");
    auto r = runGame({"--headless", "--frame-size", "568x384", "--resources", QM_RESOURCES, "--writable-dir",
                      dir.file("data"), "--log", dir.file("log.txt"), "--seed", "4", "--script",
                      dir.file("script.txt"), "--frames", "100"},
                     dir);
    ASSERT_EQ(r.status, 0) << r.err << readFile(dir.file("log.txt"));
    for (const std::string& name : planted) EXPECT_EQ(readFile((victims / name).string()), "precious " + name);
    for (const char* name : {"tree.json", "shot.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::is_symlink(out / name));
        EXPECT_TRUE(fs::is_regular_file(out / name));
    }
    EXPECT_EQ(readFile((out / "tree.json").string()).rfind("{", 0), 0u);
    EXPECT_EQ(readFile((out / "shot.png").string()).substr(0, 4), "\x89PNG");
    EXPECT_TRUE(fs::is_symlink(out / "tree.json.part")) << "the link at the old temporary name is left alone";
    EXPECT_EQ(entriesOf(out).size(), 4u) << "no temporary file is left behind";
}

}  // namespace
