#pragma once
// TrueType fonts for labels, read by FreeType: a face per font file (the file's bytes stay loaded) and,
// per face and pixel size, the rasterised glyphs (coverage bitmaps) with their metrics. Both are shared by every
// label and live until the process ends; a label of a new size costs one set of glyphs, not a font.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qe {

// One rasterised character: coverage 0..255, top row first, placed relative to the pen on the
// baseline (y down, like the bitmap).
struct Glyph {
    int width = 0, height = 0;
    int xOffset = 0, yOffset = 0;
    float advance = 0;
    int index = 0;  // the font's glyph index, for kerning
    std::vector<uint8_t> coverage;
};

class FontFace;

// The glyphs of one face at one pixel size.
class GlyphCache {
public:
    GlyphCache(const FontFace& face, float pixelSize);
    const Glyph& glyph(uint32_t codepoint);
    // Extra advance between two glyphs, in pixels.
    float kerning(const Glyph& left, const Glyph& right) const;
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative: below the baseline
    float lineHeight() const { return lineHeight_; }

private:
    const FontFace& face_;
    float scale_;      // pixels per font unit
    float emPixels_;   // the em size those pixels come from
    float ascent_, descent_, lineHeight_;
    std::map<uint32_t, Glyph> glyphs_;
};

class FontFace {
public:
    // The face of a TTF found through the search paths; nullptr when it is missing, not a font
    // FreeType can read, or a printable ASCII glyph of it cannot be loaded (logged once per name and
    // search paths: a miss is looked up again after the paths change).
    static FontFace* get(const std::string& fontFile);
    // The same checks on a face of its own, read afresh and kept by nobody but the caller: what the
    // cache above would hold (nullptr, logged, when it would hold nothing).
    static std::unique_ptr<FontFace> read(const std::string& fontFile);
    GlyphCache& atPixelSize(float pixelSize);
    // The characters of chars (UTF-8) the font has no glyph for, each once, in the order given.
    std::string lacking(const std::string& chars) const;
    ~FontFace();

    struct Info;
    const Info& info() const { return *info_; }

private:
    FontFace() = default;
    std::vector<uint8_t> data_;
    std::unique_ptr<Info> info_;
    std::map<int, std::unique_ptr<GlyphCache>> sizes_;  // by pixel size in 1/64 pixels
};

}  // namespace qe
