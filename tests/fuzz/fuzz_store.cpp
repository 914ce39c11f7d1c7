// The save store opening a file of any content: it reads, writes and commits, or sets the file aside.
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
        int best = store.getIntegerForKey("hiscore", -1);
        (void)store.getBoolForKey("musicon", true);
        store.beginBatch();
        store.setIntegerForKey("hiscore", best + 1);
        store.setBoolForKey("nuton", false);
        store.commitBatch();
        if (store.getIntegerForKey("hiscore", -7) != best + 1 && store.getIntegerForKey("hiscore", -7) != -7)
            __builtin_trap();  // a write that went through must read back
    }
    return 0;
}
