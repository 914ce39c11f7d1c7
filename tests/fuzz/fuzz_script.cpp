// The runner's script reader.
#include "engine/platform/Script.h"
#include "fuzz_support.h"

// Feeds the input to the script parser as text, discarding the result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resourceDir();
    qe::parseScript(fuzz::text(data, size), "fuzz.txt");
    return 0;
}
