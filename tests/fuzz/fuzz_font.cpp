// The font reader: the input as a font file, its glyphs rasterised at two sizes. Each input has a
// name of its own, since faces are kept by name.
#include <string>

#include "engine/base/Utf8.h"
#include "engine/nodes/FontFace.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned n = 0;
    std::string name = "fuzz" + std::to_string(n++ % 4) + ".ttf";
    fuzz::writeInput(name, data, size);
    // A new search path version, so a name that missed before is read again.
    qe::FileUtils::getInstance().clearSearchPaths();
    if (qe::FontFace* face = qe::FontFace::get(name)) {
        for (float px : {12.0f, 48.0f}) {
            qe::GlyphCache& glyphs = face->atPixelSize(px);
            for (uint32_t c : qe::decodeUtf8("Ag0 %\xc3\xa9\xe2\x82\xac")) (void)glyphs.glyph(c);
        }
    }
    return 0;
}
