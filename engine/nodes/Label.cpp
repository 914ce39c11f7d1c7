/*
 * Lays text out as glyph positions in whole pixels, paints them with their effects into one
 * texture and draws that as a single quad. Setters that can move glyphs or change the padding call
 * relayout, which refills placed_ and marks the picture dirty; the costly repaint waits for draw,
 * so several changes in a frame cost one picture. Layout works in pixels at layoutScale_ and is
 * divided by it again for the content size and the quad, which are in points.
 */
#include "engine/nodes/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/Utf8.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/TexturePage.h"
#include "engine/scene/Director.h"
#include "internal/FontFace.h"
#include "internal/GlyphImage.h"

namespace qe {

namespace {
// Beyond this a single glyph would need a picture larger than textures may be; such a size in a file
// is a typo, so it is logged and held at the cap (a size that is not a positive number gives 1).
constexpr float kMaxFontSize = 512;

// A NaN fails both comparisons and ends up as 1, like zero and negative sizes; 600 becomes 512.
float checkedFontSize(float size, const std::string& fontFile) {
    if (size > 0 && size <= kMaxFontSize) return size;
    float held = size > kMaxFontSize ? kMaxFontSize : 1.0f;
    QE_LOGW(logtag::kFont, "font size %g of %s is not in (0, %g]; %g used", double(size), fontFile.c_str(),
            double(kMaxFontSize), double(held));
    return held;
}
}  // namespace

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize) {
    return createAutoreleased<Label>(text, fontFile, fontSize);
}

// The font and the checked size must be in place before relayout, which reads both. A missing font
// still returns true and leaves face_ null, which relayout and draw test for.
bool Label::init(const std::string& text, const std::string& fontFile, float fontSize) {
    if (!Node::init()) return false;
    fontFile_ = fontFile;
    fontSize_ = checkedFontSize(fontSize, fontFile);
    face_ = FontFace::get(fontFile);  // logs a missing font
    text_ = text;
    relayout();
    return true;
}

Label::Label() : effects_(std::make_unique<TextEffects>()) { setAnchorPoint(Vec2(0.5f, 0.5f)); }

bool Label::isFontUsable(const std::string& fontFile) { return FontFace::get(fontFile) != nullptr; }

bool Label::isFontUsable(const std::string& fontFile, const std::string& neededChars) {
    FontFace* face = FontFace::get(fontFile);
    if (!face) return false;
    std::string lacking = face->lacking(neededChars);
    if (lacking.empty()) return true;
    QE_LOGW(logtag::kFont, "%s has no glyph for \"%s\"; its text would show the missing-glyph sign there",
            fontFile.c_str(), lacking.c_str());
    return false;
}

Label::~Label() {
    if (!texture_) return;
    // Must come before the release, which may drop the last reference to the texture.
    leaveSpareRoom(texture_);
    texture_->release();
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

const std::string& Label::getString() const { return text_; }

void Label::setFontSize(float size) {
    // Checked before the comparison, so asking for 600 twice compares 512 with 512 and lays out
    // only once.
    size = checkedFontSize(size, fontFile_);
    if (size == fontSize_) return;
    fontSize_ = size;
    relayout();
}

float Label::getFontSize() const { return fontSize_; }
const std::string& Label::getFontFile() const { return fontFile_; }

void Label::setTextColor(Color4B color) {
    effects_->textColor = color;
    // Colour moves no glyph and needs no padding, so the picture is repainted without a new
    // layout.
    imageDirty_ = true;
}

Color4B Label::getTextColor() const { return effects_->textColor; }

void Label::enableGlow(Color4B color) {
    effects_->glow = true;
    effects_->glowColor = color;
    relayout();
}

void Label::enableShadow(Color4B color, Size offset, int blur) {
    effects_->shadow = true;
    effects_->shadowColor = color;
    shadowOffset_ = offset;
    shadowBlur_ = std::max(0, blur);
    // The offset and blur feed paddingPx, so the picture's size has to be worked out again.
    relayout();
}

void Label::disableEffects() {
    effects_->glow = effects_->shadow = false;
    relayout();
}

void Label::setAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    hAlign_ = h;
    vAlign_ = v;
    relayout();
}

TextHAlignment Label::getHorizontalAlignment() const { return hAlign_; }
TextVAlignment Label::getVerticalAlignment() const { return vAlign_; }

void Label::setDimensions(float width, float height) {
    // Negative values become 0, which relayout takes as no wrapping or as a height that fits the
    // text.
    dimensions_ = Size(std::max(0.0f, width), std::max(0.0f, height));
    relayout();
}

// Sums advances and the kerning between neighbours inside the range, in pixels. layoutLine walks
// its pen the same way; the two must stay in step or centred and right-aligned lines shift.
float Label::measure(const std::vector<uint32_t>& cps, size_t begin, size_t end) const {
    GlyphCache& cache = face_->atPixelSize(pixelSize_);
    float pen = 0;
    const Glyph* prev = nullptr;
    for (size_t i = begin; i < end; ++i) {
        const Glyph& g = cache.glyph(cps[i]);
        if (prev) pen += cache.kerning(*prev, g);
        pen += g.advance;
        prev = &g;
    }
    return pen;
}

// The end of the first line of [begin, end) that fits maxWidth: after the last space that fits, or
// mid-word when a single word is wider than the line.
size_t Label::wrapEnd(const std::vector<uint32_t>& cps, size_t begin, size_t end, float maxWidth) const {
    if (maxWidth <= 0) return end;
    size_t lastSpace = end, i = begin;
    for (; i < end; ++i) {
        // The first character is accepted even if it is too wide, so each line takes at least one
        // and the loop in relayout moves on.
        if (i > begin && measure(cps, begin, i + 1) > maxWidth) break;
        if (cps[i] == ' ') lastSpace = i;
    }
    if (i == end) return end;
    // lastSpace == end means no space was seen. With equal widths and room for four characters,
    // "ab cd" breaks at index 2, the space, while "abcdef" breaks at 4.
    return lastSpace != end && lastSpace > begin ? lastSpace : i;
}

void Label::layoutLine(const std::vector<uint32_t>& cps, size_t begin, size_t end, int lineIndex,
                       float lineWidth) {
    GlyphCache& cache = face_->atPixelSize(pixelSize_);
    float x = 0;
    if (hAlign_ == TextHAlignment::Center) x = (boxW_ - lineWidth) * 0.5f;
    if (hAlign_ == TextHAlignment::Right) x = boxW_ - lineWidth;
    float top = 0;
    if (vAlign_ == TextVAlignment::Center) top = (boxH_ - textHeight_) * 0.5f;
    if (vAlign_ == TextVAlignment::Bottom) top = float(boxH_ - textHeight_);
    // Two lines of height 30 with ascent 24, centred in a box 100 high, start at (100 - 60) / 2 =
    // 20, so the second baseline is 20 + 30 + 24 = 74.
    int baseline = int(std::lround(top + lineIndex * lineHeight_ + ascent_));
    const Glyph* prev = nullptr;
    for (size_t i = begin; i < end; ++i) {
        const Glyph& g = cache.glyph(cps[i]);
        if (prev) x += cache.kerning(*prev, g);
        // Only the stored position is rounded; the pen keeps its fraction, so rounding errors
        // don't add up along the line.
        placed_.push_back({&g, int(std::lround(x)), baseline});
        x += g.advance;
        prev = &g;
    }
}

// Order matters here: the scale gives the pixel size, that gives the line metrics, and the box and
// text heights must be known before layoutLine aligns anything.
void Label::relayout() {
    imageDirty_ = true;
    placed_.clear();
    if (!face_) {
        setContentSize(Size());
        return;
    }
    layoutScale_ = Director::getInstance()->getContentScaleFactor();
    pixelSize_ = std::max(1.0f, fontSize_ * layoutScale_);
    GlyphCache& cache = face_->atPixelSize(pixelSize_);
    lineHeight_ = cache.lineHeight();
    ascent_ = cache.ascent();
    // A halo about a twelfth of the letter height reads as a glow without smearing small text.
    effects_->glowRadius = std::max(2, int(std::lround(pixelSize_ / 12)));

    // Lines: split at '\n', then wrapped to the width.
    std::vector<uint32_t> cps = decodeUtf8(text_);
    std::vector<std::pair<size_t, size_t>> lines;
    float maxWidth = dimensions_.width * layoutScale_, widest = 0;
    size_t start = 0;
    // Runs one step past the last character so that the final paragraph, which has no newline
    // after it, is closed too.
    for (size_t i = 0; i <= cps.size(); ++i) {
        if (i < cps.size() && cps[i] != '\n') continue;
        size_t b = start;
        // The body runs once even for an empty paragraph, so "a\n\nb" keeps its blank middle line
        // and empty text is still one line high.
        do {
            size_t e = wrapEnd(cps, b, i, maxWidth);
            lines.emplace_back(b, e);
            widest = std::max(widest, measure(cps, b, e));
            // The space a line was broken at is skipped, so it doesn't indent the next line.
            b = e < i && cps[e] == ' ' ? e + 1 : e;
        } while (b < i);
        start = i + 1;
    }
    textHeight_ = int(std::ceil(lines.size() * lineHeight_));
    boxW_ = maxWidth > 0 ? int(std::ceil(maxWidth)) : int(std::ceil(widest));
    boxH_ = dimensions_.height > 0 ? int(std::ceil(dimensions_.height * layoutScale_)) : textHeight_;
    for (size_t l = 0; l < lines.size(); ++l)
        layoutLine(cps, lines[l].first, lines[l].second, int(l), measure(cps, lines[l].first, lines[l].second));
    pad_ = paddingPx();
    // The padding is left out, so turning on an effect doesn't change the node's size or shift its
    // text.
    setContentSize(Size(boxW_ / layoutScale_, boxH_ / layoutScale_));
}

// Glow and shadow share the same margin, so the larger need wins. A glow of radius 4 needs 2 * 4 +
// 1 = 9 pixels; a shadow offset (2, -3) with blur 1 at scale 2 needs (3 + 2) * 2 + 1 = 11, so the
// result is 11.
int Label::paddingPx() const {
    int pad = 0;
    if (effects_->glow) pad = std::max(pad, 2 * effects_->glowRadius + 1);
    if (effects_->shadow) {
        float off = std::max(std::fabs(shadowOffset_.width), std::fabs(shadowOffset_.height));
        pad = std::max(pad, int(std::ceil((off + 2 * shadowBlur_) * layoutScale_)) + 1);
    }
    return pad;
}

void Label::rebuildImage() {
    imageDirty_ = false;
    int w = boxW_ + 2 * pad_, h = boxH_ + 2 * pad_;
    // An earlier texture may remain here after the text becomes empty; draw doesn't show it,
    // because it tests placed_ first.
    if (placed_.empty() || w <= 0 || h <= 0) return;
    std::vector<uint8_t> coverage(size_t(w) * size_t(h), 0);
    for (const Placed& p : placed_) {
        const Glyph& g = *p.glyph;
        for (int gy = 0; gy < g.height; ++gy) {
            int y = pad_ + p.y + g.yOffset + gy;
            // A fixed box can be smaller than its text; whatever falls outside the padded picture
            // is cropped.
            if (y < 0 || y >= h) continue;
            for (int gx = 0; gx < g.width; ++gx) {
                int x = pad_ + p.x + g.xOffset + gx;
                if (x < 0 || x >= w) continue;
                uint8_t& dst = coverage[size_t(y) * size_t(w) + size_t(x)];
                // Taking the maximum keeps overlapping antialiased edges from adding up to a
                // darker seam or overflowing the byte.
                dst = std::max(dst, g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)]);
            }
        }
    }
    // The pixel values go into a copy, while the label keeps its offset and blur in points and
    // converts them afresh after a scale change.
    TextEffects fx = *effects_;
    fx.shadowDx = int(std::lround(shadowOffset_.width * layoutScale_));
    // The offset is y up but picture rows count down, hence the sign: -3 points at scale 2 becomes
    // 6 rows down.
    fx.shadowDy = int(std::lround(-shadowOffset_.height * layoutScale_));
    fx.shadowBlur = int(std::lround(shadowBlur_ * layoutScale_));
    std::vector<uint8_t> rgba;
    composeTextImage(coverage, w, h, fx, rgba);
    if (texture_) {
        texture_->updateRGBA(rgba.data(), w, h);
    } else {
        texture_ = Texture::createWithRGBA(rgba.data(), w, h);
        // Held by the label across repaints and given back in the destructor.
        texture_->retain();
    }
    // On the page of the sprites when it has room, so that text and sprites share batches.
    placeOnSpareRoom(texture_);
}

void Label::draw(Renderer& renderer, const Affine& transform) {
    if (!face_ || placed_.empty() || getDisplayedOpacity() == 0) return;
    // A changed content scale outdates every pixel position. This has to precede the dirty test,
    // since relayout sets that flag.
    if (Director::getInstance()->getContentScaleFactor() != layoutScale_) relayout();
    if (imageDirty_) rebuildImage();
    if (!texture_) return;
    float s = 1.0f / layoutScale_;
    // The quad starts outside the content box by the padding: a 100 pixel wide box with padding 10
    // at scale 2 spans -5 to 55 points.
    float x0 = -pad_ * s, y0 = -pad_ * s;
    float x1 = (boxW_ + pad_) * s, y1 = (boxH_ + pad_) * s;
    // The node's colour and opacity tint the finished picture through the vertices, so fading a
    // label needs no repaint.
    Color4B c = premultiplied(Color4B(getColor(), getDisplayedOpacity()));
    auto v = [&](float x, float y, float u, float vv) {
        Vec2 p = transform.apply(Vec2(x, y));
        Vertex out;
        out.x = p.x; out.y = p.y; out.u = u; out.v = vv;
        out.r = c.r; out.g = c.g; out.b = c.b; out.a = c.a;
        return out;
    };
    // The node's y points up while the picture's first row is its top, so the lower edge takes v =
    // 1.
    renderer.drawQuad(texture_, Quad{v(x0, y0, 0, 1), v(x1, y0, 1, 1), v(x0, y1, 0, 0), v(x1, y1, 1, 0)});
}

}  // namespace qe
