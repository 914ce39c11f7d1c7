// The font reader: the input as a font file, read afresh for every input (not through the shared
// cache, which would keep the first good face of a name), its glyphs rasterised at two sizes.
#include <string>

#include "engine/base/Utf8.h"
#include "engine/nodes/internal/FontFace.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("fuzz.ttf", data, size);
    if (std::unique_ptr<qe::FontFace> face = qe::FontFace::read("fuzz.ttf")) {
        for (float px : {12.0f, 48.0f}) {
            qe::GlyphCache& glyphs = face->atPixelSize(px);
            for (uint32_t c : qe::decodeUtf8("Ag0 %\xc3\xa9\xe2\x82\xac")) (void)glyphs.glyph(c);
        }
    }
    return 0;
}
