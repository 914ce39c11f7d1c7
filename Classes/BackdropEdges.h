#pragma once
// The extra room around a backdrop's picture, drawn as one quad per side and corner. Every line
// across a side is one colour (the mean of a few lines of the picture's edge band), so a whole side
// fits in one line of texels: the node draws the averaging slivers once into a small texture, one
// texel row per piece and one texel per pixel of the screen along it, and from then on shows each
// piece as a single quad stretched from its row (nearest filtering, without blending when the
// picture is opaque). The texels are the very pixels the slivers gave on the screen. They are read
// back into a plain texture: the software rasteriser waits on every draw that samples a texture
// still attached to a framebuffer. It bakes again when the pieces land on other pixels (a new
// screen, a slide by a fraction of a pixel). This replaces a dozen blended slivers per side, each
// the size of the side.
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

namespace qe {
class SpriteFrame;
class Texture;
}  // namespace qe

// One side or corner of the extra room: where it lies (in the backdrop's points) and which lines of
// the frame it averages (pixel centres; columns from the left, rows from the top). An empty list
// means the whole frame runs along that axis: a side beside the picture lists columns, one above or
// below lists rows, a corner lists both.
struct EdgePiece {
    qe::Rect area;
    std::vector<float> columns, rows;
};

class BackdropEdges : public qe::Node {
public:
    static BackdropEdges* create(qe::SpriteFrame* frame, std::vector<EdgePiece> pieces);
    ~BackdropEdges() override;
    size_t pieceCount() const { return pieces_.size(); }
    void draw(qe::Renderer& renderer, const qe::Affine& transform) override;

private:
    QE_CREATED_AUTORELEASED;
    BackdropEdges() = default;
    using Node::init;
    bool init(qe::SpriteFrame* frame, std::vector<EdgePiece> pieces);
    // Where a piece's line runs on the target, in pixels from the first pixel of its row of texels
    // (from, to), and that first pixel.
    struct Span {
        float from = 0, to = 0;
        int first = 0, texels = 0;
        bool operator==(const Span& o) const { return from == o.from && to == o.to && texels == o.texels; }
    };
    bool bake(qe::Renderer& renderer, const std::vector<Span>& spans);
    qe::SpriteFrame* frame_ = nullptr;  // one reference held
    std::vector<EdgePiece> pieces_;
    std::vector<Span> spans_;  // this frame's
    std::vector<Span> bakedSpans_;
    qe::Texture* baked_ = nullptr;  // one reference held
    bool opaque_ = false;
};
