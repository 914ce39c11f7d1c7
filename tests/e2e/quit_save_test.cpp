// Quitting the headless runner saves what changed since the last save, as going to the background
// does: a nut caught in the menu (seed 13 drops the first one on the idle pillow at about frame 1260)
// is in save.db after the script's quit line and after the last of --frames, and not before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/KeyValueStore.h"
#include "runner_process.h"

namespace {

using e2e::runGame;
using e2e::storedValue;
using e2e::TempDir;

TEST(QuitSave, TheRunnersQuitAndItsLastFrameKeepANutCaughtInTheMenu) {
    struct Case {
        const char* name;
        const char* frames;
        const char* script;  // "" for none
        long nuts;
    };
    const Case cases[] = {
        {"last of --frames", "1400", "", 11},
        {"script quit", "100000", "1400 quit\n", 11},
        {"quit before the catch", "100000", "1200 quit\n", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quit-save");
        std::filesystem::create_directories(dir.file("data"));
        { qe::KeyValueStore(dir.file("data/save.db")).setIntegerForKey("nut", 10); }
        std::vector<std::string> args = {"--headless", "--no-render", "--seed", "13", "--frames", c.frames,
                                         "--resources", QM_RESOURCES, "--writable-dir", dir.file("data")};
        if (*c.script) {
            e2e::writeFile(dir.file("s.txt"), c.script);
            args.insert(args.end(), {"--script", dir.file("s.txt")});
        }
        auto r = runGame(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("caught a nut") != std::string::npos, c.nuts == 11) << r.err;
        EXPECT_EQ(storedValue(dir.file("data/save.db"), "nut"), c.nuts);
    }
}

}  // namespace
