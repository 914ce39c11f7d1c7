#include "engine/nodes/SpriteFrame.h"

#include "engine/gfx/Texture.h"

namespace qe {

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rectPx) {
    Rect r = rectPx;
    if ((r.size.width <= 0 || r.size.height <= 0) && texture) r = Rect(Vec2(), texture->getContentSizeInPixels());
    return create(texture, r, Vec2(), r.size);
}

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rectPx, const Vec2& offsetPx,
                                 const Size& originalSizePx) {
    auto* f = new SpriteFrame(texture, rectPx, offsetPx, originalSizePx);
    f->autorelease();
    return f;
}

SpriteFrame::SpriteFrame(Texture* texture, const Rect& rect, const Vec2& offset, const Size& original)
    : texture_(texture), rect_(rect), offset_(offset), originalSize_(original) {
    if (texture_) texture_->retain();
}

SpriteFrame::~SpriteFrame() {
    if (texture_) texture_->release();
}

}  // namespace qe
