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

void Sprite::draw(Renderer& renderer, const Affine& transform) {
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0 || getDisplayedOpacity() == 0) return;
    Quad q = buildQuad();
    for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        Vec2 p = transform.apply(Vec2(v->x, v->y));
        v->x = p.x;
        v->y = p.y;
    }
    renderer.drawQuad(texture_, q, blend_);
}

}  // namespace qe
