#pragma once
// A named piece of a texture: its rectangle in the texture's pixels (origin top-left), the offset of
// the trimmed centre from the untrimmed centre (pixels, y up) and the untrimmed size in pixels.
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace qe {

class Texture;

class SpriteFrame : public Ref {
public:
    // The whole texture when rect is empty.
    static SpriteFrame* create(Texture* texture, const Rect& rectPx);
    static SpriteFrame* create(Texture* texture, const Rect& rectPx, const Vec2& offsetPx,
                               const Size& originalSizePx);
    ~SpriteFrame() override;

    Texture* getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }

private:
    QE_CREATED_AUTORELEASED;
    SpriteFrame() = default;
    bool init(Texture* texture, const Rect& rect, const Vec2& offset, const Size& original);
    Texture* texture_ = nullptr;
    Rect rect_;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace qe
