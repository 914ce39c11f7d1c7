// The picture reader: the size from the header, then the decode.
#include <vector>

#include "engine/gfx/ImageIO.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resourceDir();
    std::vector<uint8_t> file(data, data + size);
    int w = 0, h = 0;
    bool sized = qe::readImageSize(file, w, h);
    std::vector<uint8_t> rgba;
    if (qe::decodeImage(file, rgba, w, h)) {
        if (!sized || rgba.size() != size_t(w) * size_t(h) * 4) __builtin_trap();
        qe::premultiplyAlpha(rgba);
    }
    return 0;
}
