// The picture reader: the size from the header, then the decode, plain and premultiplied.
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
    // The decoder of the decode pool: the same refusals, and the size the header gives.
    qe::DecodedImage image;
    if (qe::decodeImagePremultiplied(file, image) && (!sized || image.width != w || image.height != h)) __builtin_trap();
    return 0;
}
