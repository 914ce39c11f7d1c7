#include "internal/FontFace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/Utf8.h"

namespace qe {

namespace {

// FreeType's own wording of its error codes, built from its error list as its documentation shows.
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const struct {
    int code;
    const char* text;
} kFreetypeErrors[] =
#include FT_ERRORS_H

std::string describe(FT_Error error) {
    for (const auto& e : kFreetypeErrors)
        if (e.text && e.code == error) return e.text;
    char buf[32];
    std::snprintf(buf, sizeof buf, "error 0x%02x", unsigned(error));
    return buf;
}

// One FreeType library for every face; it lives until the process ends, like the faces.
FT_Library freetype() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            QE_LOGE(logtag::kFont, "FreeType cannot start; text draws nothing");
            l = nullptr;
        }
        return l;
    }();
    return lib;
}

// Every printable ASCII glyph must load: a font cut short often still opens (its tables are read on
// demand), and it is better refused at start-up than found missing letters in the middle of a run.
bool glyphsLoad(FT_Face face, int& badChar, FT_Error& error) {
    for (int c = 32; c < 127; ++c) {
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
        if (index == 0) continue;  // not in the font: drawn as the missing glyph, which is no fault
        error = FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
        if (error != 0) {
            badChar = c;
            return false;
        }
    }
    return true;
}

}  // namespace

struct FontFace::Info {
    FT_Face face = nullptr;
    mutable float sizedEmPixels = 0;  // the em size the face is set to now
    ~Info() {
        if (face) FT_Done_Face(face);
    }
    // The face is shared by every pixel size; each glyph cache sets its own size before it asks.
    void useEmPixels(float em) const {
        if (em == sizedEmPixels) return;
        FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72);
        sizedEmPixels = em;
    }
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
    std::unique_ptr<FontFace> face = read(fontFile);
    if (!face) {
        misses[fontFile] = version;
        return nullptr;
    }
    misses.erase(fontFile);
    FontFace* raw = face.get();
    faces[fontFile] = std::move(face);
    return raw;
}

std::unique_ptr<FontFace> FontFace::read(const std::string& fontFile) {
    std::unique_ptr<FontFace> face(new FontFace());
    std::string path = FileUtils::getInstance().findFullPath(fontFile);
    if (path.empty() || !FileUtils::getInstance().getData(path, face->data_, readlimit::kFont)) {
        QE_LOGW(logtag::kFont, "cannot %s font %s; its labels draw nothing", path.empty() ? "find" : "read",
                fontFile.c_str());
        return nullptr;
    }
    face->info_.reset(new Info());
    FT_Library lib = freetype();
    FT_Error error = lib ? FT_New_Memory_Face(lib, face->data_.data(), FT_Long(face->data_.size()), 0,
                                              &face->info_->face)
                         : FT_Err_Invalid_Library_Handle;
    int badChar = 0;
    if (error != 0) {
        QE_LOGW(logtag::kFont, "%s is not a font FreeType can read (%s); its labels draw nothing", fontFile.c_str(),
                describe(error).c_str());
    } else if (!FT_IS_SCALABLE(face->info_->face) || face->info_->face->ascender <= face->info_->face->descender) {
        QE_LOGW(logtag::kFont, "%s is not a scalable font with a line height; its labels draw nothing", fontFile.c_str());
        error = FT_Err_Invalid_File_Format;
    } else if (!glyphsLoad(face->info_->face, badChar, error)) {
        QE_LOGW(logtag::kFont, "%s: the glyph of '%c' cannot be read (%s); its labels draw nothing", fontFile.c_str(),
                char(badChar), describe(error).c_str());
    }
    if (error != 0) return nullptr;
    return face;
}

FontFace::~FontFace() = default;

std::string FontFace::lacking(const std::string& chars) const {
    std::string missing;
    size_t at = 0;
    while (at < chars.size()) {
        uint32_t codepoint = kReplacementCharacter;
        size_t length = decodeUtf8Char(chars, at, codepoint);
        if (length == 0) length = 1;
        std::string one = chars.substr(at, length);
        at += length;
        if (FT_Get_Char_Index(info_->face, FT_ULong(codepoint)) == 0 && missing.find(one) == std::string::npos)
            missing += one;
    }
    return missing;
}

GlyphCache& FontFace::atPixelSize(float pixelSize) {
    int key = int(std::lround(pixelSize * 64));
    auto& slot = sizes_[key];
    if (!slot) slot.reset(new GlyphCache(*this, key / 64.0f));
    return *slot;
}

// The pixel size is the height from the font's ascender to its descender (not the em), so a label
// of size 40 is 40 pixels from the top of its tallest letters to the bottom of its lowest.
GlyphCache::GlyphCache(const FontFace& face, float pixelSize) : face_(face) {
    FT_Face f = face.info().face;
    scale_ = pixelSize / float(f->ascender - f->descender);
    emPixels_ = scale_ * float(f->units_per_EM);
    ascent_ = f->ascender * scale_;
    descent_ = f->descender * scale_;
    lineHeight_ = f->height * scale_;
}

const Glyph& GlyphCache::glyph(uint32_t codepoint) {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) return it->second;
    const FontFace::Info& info = face_.info();
    FT_Face f = info.face;
    Glyph& g = glyphs_[codepoint];
    g.index = int(FT_Get_Char_Index(f, FT_ULong(codepoint)));
    info.useEmPixels(emPixels_);
    // Unhinted outlines, antialiased: the letters keep their drawn shapes at every size.
    if (FT_Load_Glyph(f, FT_UInt(g.index), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        g.width = g.height = 0;
        return g;
    }
    FT_GlyphSlot slot = f->glyph;
    g.advance = float(slot->linearHoriAdvance) / 65536.0f;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        g.width = int(bm.width);
        g.height = int(bm.rows);
        g.xOffset = slot->bitmap_left;
        g.yOffset = -slot->bitmap_top;
        g.coverage.resize(size_t(g.width) * size_t(g.height));
        for (int y = 0; y < g.height; ++y) {
            const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
            std::copy(row, row + g.width, g.coverage.begin() + ptrdiff_t(y) * g.width);
        }
    }
    return g;
}

float GlyphCache::kerning(const Glyph& left, const Glyph& right) const {
    FT_Face f = face_.info().face;
    if (!FT_HAS_KERNING(f)) return 0;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(f, FT_UInt(left.index), FT_UInt(right.index), FT_KERNING_UNSCALED, &delta) != 0) return 0;
    return float(delta.x) * scale_;
}

}  // namespace qe
