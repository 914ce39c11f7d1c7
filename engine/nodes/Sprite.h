#pragma once
// A textured quad. Its content size is the frame's untrimmed size in points (pixels divided by the
// director's content scale factor); anchor (0.5, 0.5). Colour tints and opacity fades it (opacity does
// not reach children). Flip mirrors the picture only, not the children.
//
// A sprite whose picture is missing (unknown frame, unreadable file) still exists, has zero size and
// draws nothing; the loader has already logged why.
//
// setTextureRect takes pixels of the texture. With a repeat-wrapped texture the rectangle may be larger
// than the texture (it tiles) or lie outside it (moving the origin scrolls the picture).
#include <string>

#include "engine/gfx/Renderer.h"
#include "engine/scene/Node.h"

namespace qe {

class SpriteFrame;
class Texture;

class Sprite : public Node {
public:
    static Sprite* create();
    // A PNG through the search paths, shown whole.
    static Sprite* create(const std::string& pngFile);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rectPx);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);
    // Part of a frame: partPx in the untrimmed frame's pixels (origin top-left), sized to the part.
    // Only what lies on the frame's own pixels is drawn (nothing past a trimmed edge, never a
    // neighbour in the sheet). A part may be a fraction of a pixel: a sliver through a row or
    // column of texel centres shows those texels alone, even filtered linearly, so it can be
    // stretched to continue a picture's edge. A part that is not finite or has a negative size is
    // refused with one log line: the sprite draws nothing.
    static Sprite* createWithSpriteFramePart(SpriteFrame* frame, const Rect& partPx);
    ~Sprite() override;
    bool init() override;

    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    // The frame last set (nullptr when made from a file or texture).
    SpriteFrame* getSpriteFrame() const { return frame_; }
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_; }
    // Shows this rectangle of the texture (pixels, origin top-left) and sizes the sprite to it.
    void setTextureRect(const Rect& rectPx);
    const Rect& getTextureRect() const { return rect_; }

    void setFlippedX(bool f) { flippedX_ = f; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    void setBlendMode(BlendMode b) { blend_ = b; }
    BlendMode getBlendMode() const { return blend_; }

    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    QE_CREATED_AUTORELEASED;
    Sprite() = default;
    // The quad in the sprite's own points (before its transform).
    Quad buildQuad() const;

private:
    void setPicture(Texture* texture, const Rect& rectPx, const Vec2& offsetPx, const Size& originalPx);
    // How much of a large picture can be drawn without blending: none, all but its outermost
    // texels (whose filtering reads the sheet around it), or all of it. Known once the texture's
    // pixels have been decoded.
    enum class Cover : uint8_t { Unknown, Blended, Inside, Whole };
    Cover cover();
    void drawOpaqueInside(Renderer& renderer, const Quad& q, BlendMode opaque);
    Texture* texture_ = nullptr;
    SpriteFrame* frame_ = nullptr;
    Rect rect_;
    Vec2 offset_;  // trimmed centre from the untrimmed centre, pixels
    bool flippedX_ = false, flippedY_ = false;
    BlendMode blend_ = BlendMode::Normal;
    Cover cover_ = Cover::Unknown;
};

}  // namespace qe
