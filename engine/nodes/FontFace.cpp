#include "engine/nodes/FontFace.h"

#include <cmath>

#include <stb_truetype.h>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace qe {

struct FontFace::Info {
    stbtt_fontinfo font;
};

FontFace* FontFace::get(const std::string& fontFile) {
    // A miss is remembered with the search paths it was looked up under: it is reported once and
    // looked up again only when the paths change, so a font that becomes reachable is found.
    static std::map<std::string, std::unique_ptr<FontFace>> faces;
    static std::map<std::string, unsigned> misses;
    const unsigned version = FileUtils::getInstance().searchPathsVersion();
    auto it = faces.find(fontFile);
    if (it != faces.end()) return it->second.get();
    auto miss = misses.find(fontFile);
    if (miss != misses.end() && miss->second == version) return nullptr;
    std::unique_ptr<FontFace> face(new FontFace());
    std::string path = FileUtils::getInstance().findFullPath(fontFile);
    if (path.empty() || !FileUtils::getInstance().getData(path, face->data_)) {
        QE_LOGW("FONT", "cannot find font %s; its labels draw nothing", fontFile.c_str());
        misses[fontFile] = version;
        return nullptr;
    }
    face->info_.reset(new Info());
    // stb reads the header without bounds checks, so a file shorter than one is refused first.
    int offset = face->data_.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(face->data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info_->font, face->data_.data(), offset)) {
        QE_LOGW("FONT", "%s is not a TrueType font; its labels draw nothing", fontFile.c_str());
        misses[fontFile] = version;
        return nullptr;
    }
    misses.erase(fontFile);
    FontFace* raw = face.get();
    faces[fontFile] = std::move(face);
    return raw;
}

FontFace::~FontFace() = default;

GlyphCache& FontFace::atPixelSize(float pixelSize) {
    int key = int(std::lround(pixelSize * 64));
    auto& slot = sizes_[key];
    if (!slot) slot.reset(new GlyphCache(*this, key / 64.0f));
    return *slot;
}

GlyphCache::GlyphCache(const FontFace& face, float pixelSize) : face_(face) {
    const stbtt_fontinfo* f = &face.info().font;
    scale_ = stbtt_ScaleForPixelHeight(f, pixelSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(f, &ascent, &descent, &gap);
    ascent_ = ascent * scale_;
    descent_ = descent * scale_;
    lineHeight_ = (ascent - descent + gap) * scale_;
}

const Glyph& GlyphCache::glyph(uint32_t codepoint) {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) return it->second;
    const stbtt_fontinfo* f = &face_.info().font;
    Glyph& g = glyphs_[codepoint];
    g.index = stbtt_FindGlyphIndex(f, int(codepoint));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(f, g.index, &advance, &bearing);
    g.advance = advance * scale_;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(f, g.index, scale_, scale_, &x0, &y0, &x1, &y1);
    g.width = x1 - x0;
    g.height = y1 - y0;
    g.xOffset = x0;
    g.yOffset = y0;
    if (g.width > 0 && g.height > 0) {
        g.coverage.resize(size_t(g.width) * size_t(g.height));
        stbtt_MakeGlyphBitmap(f, g.coverage.data(), g.width, g.height, g.width, scale_, scale_, g.index);
    } else {
        g.width = g.height = 0;
    }
    return g;
}

float GlyphCache::kerning(const Glyph& left, const Glyph& right) const {
    return stbtt_GetGlyphKernAdvance(&face_.info().font, left.index, right.index) * scale_;
}

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    size_t i = 0, n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + size_t(k) >= n) { ok = false; break; }
            unsigned char cc = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((cc & 0xc0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3f);
        }
        if (!ok) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

}  // namespace qe
