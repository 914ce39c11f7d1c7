#include "engine/nodes/Sprite.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/scene/Director.h"

namespace qe {

Sprite* Sprite::create() { return createAutoreleased<Sprite>(); }

Sprite* Sprite::create(const std::string& pngFile) {
    Sprite* s = create();
    if (Texture* t = TextureCache::getInstance().addImage(pngFile)) s->setTexture(t);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    Sprite* s = create();
    s->setTexture(texture);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rectPx) {
    Sprite* s = create();
    s->setPicture(texture, rectPx, Vec2(), rectPx.size);
    return s;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* s = create();
    s->setSpriteFrame(frame);
    return s;
}

Sprite* Sprite::createWithSpriteFramePart(SpriteFrame* frame, const Rect& partPx) {
    Sprite* s = create();
    if (!frame || !frame->getTexture()) return s;
    bool finite = std::isfinite(partPx.minX()) && std::isfinite(partPx.minY()) &&
                  std::isfinite(partPx.size.width) && std::isfinite(partPx.size.height);
    if (!finite || partPx.size.width < 0 || partPx.size.height < 0) {
        log(LogLevel::Warning, logtag::kSprites, "refused a frame part of %g x %g at (%g, %g)",
            double(partPx.size.width), double(partPx.size.height), double(partPx.minX()), double(partPx.minY()));
        return s;
    }
    const Rect& r = frame->getRect();
    Size original = frame->getOriginalSize();
    // Where the trimmed pixels sit in the untrimmed frame (origin top-left; the offset is y up).
    float tx = (original.width - r.size.width) / 2 + frame->getOffset().x;
    float ty = (original.height - r.size.height) / 2 - frame->getOffset().y;
    float x0 = std::max(partPx.minX(), tx), x1 = std::min(partPx.maxX(), tx + r.size.width);
    float y0 = std::max(partPx.minY(), ty), y1 = std::min(partPx.maxY(), ty + r.size.height);
    if (!(x1 > x0) || !(y1 > y0)) {
        s->setPicture(frame->getTexture(), Rect(), Vec2(), partPx.size);
        return s;
    }
    Rect shown(r.minX() + x0 - tx, r.minY() + y0 - ty, x1 - x0, y1 - y0);
    Vec2 offset((x0 + x1) / 2 - (partPx.minX() + partPx.maxX()) / 2,
                (partPx.minY() + partPx.maxY()) / 2 - (y0 + y1) / 2);
    s->setPicture(frame->getTexture(), shown, offset, partPx.size);
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    Sprite* s = create();
    s->setSpriteFrame(name);
    return s;
}

Sprite::~Sprite() {
    if (frame_) frame_->release();
    if (texture_) texture_->release();
}

bool Sprite::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Sprite::setPicture(Texture* texture, const Rect& rectPx, const Vec2& offsetPx, const Size& originalPx) {
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
    rect_ = rectPx;
    cover_ = Cover::Unknown;
    offset_ = offsetPx;
    float csf = Director::getInstance()->getContentScaleFactor();
    setContentSize(texture ? originalPx / csf : Size());
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == frame_) return;
    if (frame) frame->retain();
    if (frame_) frame_->release();
    frame_ = frame;
    if (frame)
        setPicture(frame->getTexture(), frame->getRect(), frame->getOffset(), frame->getOriginalSize());
    else
        setPicture(nullptr, Rect(), Vec2(), Size());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    setSpriteFrame(SpriteFrameCache::getInstance().getSpriteFrameByName(frameName));
}

void Sprite::setTexture(Texture* texture) {
    Size px = texture ? texture->getContentSizeInPixels() : Size();
    setPicture(texture, Rect(Vec2(), px), Vec2(), px);
}

void Sprite::setTextureRect(const Rect& rectPx) { setPicture(texture_, rectPx, Vec2(), rectPx.size); }

Quad Sprite::buildQuad() const {
    float csf = Director::getInstance()->getContentScaleFactor();
    Size content = getContentSize();
    Size drawn = rect_.size / csf;
    // The trimmed picture sits at its offset (y up) from the centre of the untrimmed size.
    float x0 = (content.width - drawn.width) * 0.5f + offset_.x / csf;
    float y0 = (content.height - drawn.height) * 0.5f + offset_.y / csf;
    float x1 = x0 + drawn.width, y1 = y0 + drawn.height;

    float tw = float(texture_->getPixelsWide()), th = float(texture_->getPixelsHigh());
    float u0 = rect_.minX() / tw, u1 = rect_.maxX() / tw;
    float vTop = rect_.minY() / th, vBottom = rect_.maxY() / th;
    if (texture_->isFlippedRows()) {
        vTop = 1 - vTop;
        vBottom = 1 - vBottom;
    }
    if (flippedX_) std::swap(u0, u1);
    if (flippedY_) std::swap(vTop, vBottom);

    Color4B c = premultiplied(Color4B(getColor(), getDisplayedOpacity()));
    auto v = [&](float x, float y, float u, float vv) {
        Vertex out;
        out.x = x; out.y = y; out.u = u; out.v = vv;
        out.r = c.r; out.g = c.g; out.b = c.b; out.a = c.a;
        return out;
    };
    return Quad{v(x0, y0, u0, vBottom), v(x1, y0, u1, vBottom), v(x0, y1, u0, vTop), v(x1, y1, u1, vTop)};
}

namespace {
// A picture smaller than this on either side is blended whole: drawing it in two batches would
// cost more than the blending it saves.
constexpr float kMinOpaqueSide = 128;
// Whether every pixel centre of an axis-aligned quad lands on a texel centre of a w x h texture:
// one texel per pixel, its corners on whole pixels and whole texels. Nearest sampling then reads
// exactly what filtering reads.
bool texelAligned(const Renderer& r, const Quad& q, float w, float h) {
    const Rect& area = r.getProjectionArea();
    if (!(area.size.width > 0) || !(area.size.height > 0)) return false;
    const float sx = float(r.getTargetWidth()) / area.size.width, sy = float(r.getTargetHeight()) / area.size.height;
    auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
    float x0 = (q.bl.x - area.origin.x) * sx, x1 = (q.br.x - area.origin.x) * sx;
    float y0 = (q.bl.y - area.origin.y) * sy, y1 = (q.tl.y - area.origin.y) * sy;
    float texelsAcross = std::fabs(q.br.u - q.bl.u) * w, texelsUp = std::fabs(q.tl.v - q.bl.v) * h;
    return whole(x0) && whole(x1) && whole(y0) && whole(y1) && whole(q.bl.u * w) && whole(q.bl.v * h) &&
           std::fabs(std::fabs(x1 - x0) - texelsAcross) < 1e-3f && std::fabs(std::fabs(y1 - y0) - texelsUp) < 1e-3f;
}
}  // namespace

Sprite::Cover Sprite::cover() {
    if (cover_ != Cover::Unknown) return cover_;
    if (!texture_->hasOpacityMap()) return Cover::Blended;  // asked again once it is decoded
    const TexParams& p = texture_->getTexParameters();
    float tw = float(texture_->getPixelsWide()), th = float(texture_->getPixelsHigh());
    cover_ = Cover::Blended;
    if (rect_.size.width >= kMinOpaqueSide && rect_.size.height >= kMinOpaqueSide && p.wrapS == TexWrap::Clamp &&
        p.wrapT == TexWrap::Clamp && texture_->isOpaqueWithin(rect_)) {
        // Filtering at the picture's border reads one texel around it, or the border itself
        // where the texture ends (clamped).
        float x0 = std::max(0.0f, rect_.minX() - 1), y0 = std::max(0.0f, rect_.minY() - 1);
        float x1 = std::min(tw, rect_.maxX() + 1), y1 = std::min(th, rect_.maxY() + 1);
        cover_ = texture_->isOpaqueWithin(Rect(x0, y0, x1 - x0, y1 - y0)) ? Cover::Whole : Cover::Inside;
    }
    return cover_;
}

// A 3 x 3 grid over an axis-aligned quad, its outer cells one texel wide: the middle cell samples
// the picture's own texels only and is drawn opaque, the ring around it blends as before. Cut
// lines run straight along x or y and the cells share their corners exactly, so every pixel is
// covered as the whole quad covers it, once.
void Sprite::drawOpaqueInside(Renderer& renderer, const Quad& q, BlendMode opaque) {
    const float cutS[4] = {0, 1 / rect_.size.width, 1 - 1 / rect_.size.width, 1};
    const float cutT[4] = {0, 1 / rect_.size.height, 1 - 1 / rect_.size.height, 1};
    auto lerp = [](float a, float b, float f) { return f == 0 ? a : f == 1 ? b : a + (b - a) * f; };
    Vertex grid[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            Vertex& v = grid[j * 4 + i];
            v = q.bl;
            v.x = lerp(q.bl.x, q.br.x, cutS[i]);
            v.u = lerp(q.bl.u, q.br.u, cutS[i]);
            v.y = lerp(q.bl.y, q.tl.y, cutT[j]);
            v.v = lerp(q.bl.v, q.tl.v, cutT[j]);
        }
    renderer.drawQuad(texture_, Quad{grid[5], grid[6], grid[9], grid[10]}, opaque);
    uint16_t ring[8 * 6];
    size_t n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1) continue;
            auto bl = uint16_t(j * 4 + i), br = uint16_t(bl + 1), tl = uint16_t(bl + 4), tr = uint16_t(bl + 5);
            for (uint16_t k : {bl, br, tl, tl, br, tr}) ring[n++] = k;
        }
    renderer.drawTriangles(texture_, grid, 16, ring, n, BlendMode::Normal);
}

void Sprite::draw(Renderer& renderer, const Affine& transform) {
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0 || getDisplayedOpacity() == 0) return;
    Quad q = buildQuad();
    for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        Vec2 p = transform.apply(Vec2(v->x, v->y));
        v->x = p.x;
        v->y = p.y;
    }
    Cover c = blend_ == BlendMode::Normal && q.bl.a == 255 ? cover() : Cover::Blended;
    if (c == Cover::Blended) {
        renderer.drawQuad(texture_, q, blend_);
        return;
    }
    bool axisAligned = q.bl.y == q.br.y && q.tl.y == q.tr.y && q.bl.x == q.tl.x && q.br.x == q.tr.x;
    BlendMode opaque =
        axisAligned && texelAligned(renderer, q, float(texture_->getPixelsWide()), float(texture_->getPixelsHigh()))
            ? BlendMode::OpaqueTexelAligned
            : BlendMode::Opaque;
    // On texel centres the border reads the frame's own texels alone: the whole quad is opaque.
    if (c == Cover::Whole || opaque == BlendMode::OpaqueTexelAligned)
        renderer.drawQuad(texture_, q, opaque);
    else if (axisAligned)
        drawOpaqueInside(renderer, q, opaque);
    else
        renderer.drawQuad(texture_, q, blend_);
}

}  // namespace qe
