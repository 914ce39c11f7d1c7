/*
 * Makes autoreleased frames that each hold one reference to their texture from init until the
 * destructor, so the texture lives at least as long as the frame.
 */
#include "engine/nodes/SpriteFrame.h"

#include "engine/gfx/Texture.h"

namespace qe {

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rectPx) {
    Rect r = rectPx;
    // A width or height of zero or less selects the whole texture, untrimmed.
    if ((r.size.width <= 0 || r.size.height <= 0) && texture) r = Rect(Vec2(), texture->getContentSizeInPixels());
    return create(texture, r, Vec2(), r.size);
}

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rectPx, const Vec2& offsetPx,
                                 const Size& originalSizePx) {
    return createAutoreleased<SpriteFrame>(texture, rectPx, offsetPx, originalSizePx);
}

bool SpriteFrame::init(Texture* texture, const Rect& rect, const Vec2& offset, const Size& original) {
    texture_ = texture;
    if (texture_) texture_->retain();
    rect_ = rect;
    offset_ = offset;
    originalSize_ = original;
    return true;
}

SpriteFrame::~SpriteFrame() {
    if (texture_) texture_->release();
}

}  // namespace qe
