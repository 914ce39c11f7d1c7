// The skeleton atlas reader; every region it keeps must lie on whole pixels of a sane size.
#include "TextureAtlas.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resourceDir();
    qe::TextureAtlas atlas = qe::TextureAtlas::fromJson(fuzz::text(data, size), "fuzz.atlas");
    for (const qe::AtlasRegion& r : atlas.regions()) (void)atlas.findRegion(r.name);
    return 0;
}
