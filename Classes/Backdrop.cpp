#include "Backdrop.h"

#include <algorithm>
#include <vector>

#include "BackdropEdges.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/scene/Director.h"

namespace tq {
qe::Rect VisibleRect() {
    qe::Director* d = qe::Director::getInstance();
    return qe::Rect(d->getVisibleOrigin(), d->getVisibleSize());
}
}  // namespace tq

Backdrop* Backdrop::create(const std::string& frameName, float scale, EdgeBands bands) {
    auto* b = new Backdrop;
    b->init();
    b->autorelease();
    b->frame_ = frameName;
    b->scale_ = scale;
    b->bands_ = bands;
    b->cover();
    return b;
}

namespace {
// A strip reaches this far under the picture, so no gap between them ever shows the clear colour.
const float kOverlap = 2;
// A rectangle just past the picture's edge would otherwise ask for a sliver of a strip.
const float kSlack = 0.5f;
// A strip shows the mean of this many lines of the picture's edge band, so a grass tuft or a sun ray
// that happens to cross the very last line is not smeared across the extra room, and a line drawn
// almost to the edge (a horizon's outline) still goes on.
const int kSamples = 12;

// One band of the 3 x 3 grid around the picture, on one axis: where it lies on screen (points) and,
// beyond the picture, the centres of the frame's pixel lines it averages (rows count from the
// frame's top); over the picture the list is empty: the whole frame runs along it.
struct Band {
    float from, to;
    std::vector<float> lines;
};

// The bands on one axis: the extra room before the picture, the picture, the extra room after it,
// each extra one averaging the frame's lines over its edge band (edge0 at the low end, edge1 at the
// high end). lowIsFirstLine: the frame's first pixel line lies at the low end of the axis.
std::vector<Band> bands(float need0, float need1, float pic0, float pic1, EdgeBand edge0, EdgeBand edge1,
                        bool lowIsFirstLine, float framePx) {
    float pxPerPoint = framePx / (pic1 - pic0);
    auto lines = [&](bool fromFirst, EdgeBand edge) {
        int first = std::max(0, std::min(int(framePx) - 1, int(edge.from * pxPerPoint)));
        int last = std::max(first, std::min(int(framePx) - 1, int(edge.to * pxPerPoint) - 1));
        int n = std::min(kSamples, last - first + 1);
        std::vector<float> out;
        for (int k = 0; k < n; ++k) {
            int i = first + (n > 1 ? (k * (last - first)) / (n - 1) : 0);
            out.push_back(fromFirst ? i + 0.5f : framePx - 0.5f - float(i));
        }
        return out;
    };
    std::vector<Band> out;
    if (need0 < pic0 - kSlack) out.push_back({need0, pic0 + kOverlap, lines(lowIsFirstLine, edge0)});
    out.push_back({pic0, pic1, {}});
    if (need1 > pic1 + kSlack) out.push_back({pic1 - kOverlap, need1, lines(!lowIsFirstLine, edge1)});
    return out;
}

}  // namespace

void Backdrop::cover(float marginBelow) {
    removeAllChildren();
    edges_ = nullptr;
    qe::Size win = qe::Director::getInstance()->getWinSize();
    qe::Vec2 centre(win.width / 2, win.height / 2);
    qe::Sprite* picture = qe::Sprite::createWithSpriteFrameName(frame_);
    addChild(picture, 1);
    picture->setScale(scale_);
    picture->setPosition(centre);
    qe::SpriteFrame* frame = picture->getSpriteFrame();
    qe::Size size = picture->getContentSize();
    float tw = size.width * scale_, th = size.height * scale_;
    if (!frame || !(tw > 0) || !(th > 0)) return;

    qe::Size px = frame->getOriginalSize();
    qe::Rect need = tq::VisibleRect();
    std::vector<Band> cols = bands(need.minX(), need.maxX(), centre.x - tw / 2, centre.x + tw / 2, bands_.left,
                                   bands_.right, true, px.width);
    // Points count from the screen's bottom, rows from the frame's top: the band below shows the last rows.
    std::vector<Band> rows = bands(need.minY() - marginBelow, need.maxY(), centre.y - th / 2, centre.y + th / 2,
                                   bands_.bottom, bands_.top, false, px.height);
    std::vector<EdgePiece> pieces;
    for (const Band& by : rows)
        for (const Band& bx : cols)
            if (!bx.lines.empty() || !by.lines.empty())  // not the picture itself
                pieces.push_back({qe::Rect(bx.from, by.from, bx.to - bx.from, by.to - by.from), bx.lines, by.lines});
    if (pieces.empty()) return;
    edges_ = BackdropEdges::create(frame, std::move(pieces));
    addChild(edges_, 0);
}

size_t Backdrop::tileCount() const { return 1 + (edges_ ? edges_->pieceCount() : 0); }
