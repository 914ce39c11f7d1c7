// The picture reader: the size from the header, then the decode, plain and premultiplied.
#include <algorithm>
#include <vector>

#include "engine/gfx/ImageIO.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resourceDir();
    std::vector<uint8_t> file(data, data + size);
    int w = 0, h = 0;
    bool sized = qe::readImageSize(file, w, h);
    std::vector<uint8_t> rgba;
    bool plain = qe::decodeImage(file, rgba, w, h);
    if (plain) {
        if (!sized || rgba.size() != size_t(w) * size_t(h) * 4) __builtin_trap();
        qe::premultiplyAlpha(rgba);
    }
    // The decoder of the decode pool (which takes its own path for the common kind of PNG): the
    // same refusals, the size the header gives, and the same pixels.
    qe::DecodedImage image;
    bool pooled = qe::decodeImagePremultiplied(file, image);
    if (pooled && (!sized || image.width != w || image.height != h)) __builtin_trap();
    if (pooled != plain) __builtin_trap();
    if (pooled && !std::equal(rgba.begin(), rgba.end(), image.pixels.get())) __builtin_trap();
    return 0;
}
