// The save store opening a file of any content: it reads, writes and commits, or sets the file aside.
#include <climits>
#include <filesystem>

#include "engine/base/KeyValueStore.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzz::resourceDir();
    std::filesystem::remove_all(dir + "/store");
    std::filesystem::create_directories(dir + "/store");
    std::string path = dir + "/store/save.db";
    fuzz::writeInput("store/save.db", data, size);
    {
        qe::KeyValueStore store(path);
        int old = store.getIntegerForKey("hiscore", -1);
        int next = old == INT_MAX ? 0 : old + 1;
        (void)store.getBoolForKey("musicon", true);
        store.beginBatch();
        store.setIntegerForKey("hiscore", next);
        store.setBoolForKey("nuton", false);
        store.commitBatch();
        // The write went through, or was refused (a file that is read-only, here by its own header)
        // and the old value stays, or the file was set aside for a fresh store: nothing else.
        int now = store.getIntegerForKey("hiscore", -7);
        if (now != next && now != old && now != -7) __builtin_trap();
    }
    return 0;
}
