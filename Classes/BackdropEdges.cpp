#include "BackdropEdges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/gfx/RenderTarget.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/scene/Director.h"

namespace {
// Half the width of a sliver through a line of texel centres: thin enough that linear filtering
// reads that line alone.
const float kSliver = 1.0f / 512;
}  // namespace

BackdropEdges* BackdropEdges::create(qe::SpriteFrame* frame, std::vector<EdgePiece> pieces) {
    return qe::createAutoreleased<BackdropEdges>(frame, std::move(pieces));
}

bool BackdropEdges::init(qe::SpriteFrame* frame, std::vector<EdgePiece> pieces) {
    if (!Node::init() || !frame) return false;
    frame->retain();
    frame_ = frame;
    pieces_ = std::move(pieces);
    return true;
}

BackdropEdges::~BackdropEdges() {
    if (frame_) frame_->release();
    if (baked_) baked_->release();
}

// Row p of the bake (from the bottom) holds piece p, texel j the pixel j of its span: the mean, over the
// piece's lines, of the frame's pixels at the place the screen's pixel j samples (a corner's one
// colour fills one texel). Each sliver goes over the ones before it at 1/(k+1) of full opacity,
// which leaves their mean, exactly as on the screen.
bool BackdropEdges::bake(qe::Renderer& r, const std::vector<Span>& spans) {
    const int rows = int(pieces_.size());
    int width = 1;
    for (const Span& s : spans) width = std::max(width, s.texels);
    std::unique_ptr<qe::RenderTarget> target = qe::RenderTarget::create(width, rows, false);
    if (!target) return false;
    const float csf = qe::Director::getInstance()->getContentScaleFactor();
    const qe::Size px = frame_->getOriginalSize();
    float fade = r.getAlphaMultiplier();
    r.setAlphaMultiplier(1);
    r.pushTarget(target->framebuffer(), width, rows);
    r.pushProjection(qe::Rect(0, 0, float(width), float(rows)));
    r.clear(0, 0, 0, 0);
    auto sliver = [&](const qe::Rect& part, uint8_t opacity, auto place) {
        qe::Sprite* s = qe::Sprite::createWithSpriteFramePart(frame_, part);
        qe::Size size = s->getContentSize();
        if (!(size.width > 0) || !(size.height > 0)) return;
        s->setOpacity(opacity);
        s->draw(r, place(size));
    };
    for (int p = 0; p < rows; ++p) {
        const EdgePiece& piece = pieces_[size_t(p)];
        const Span& span = spans[size_t(p)];
        const float row = float(p);
        size_t n = std::max(piece.columns.size(), piece.rows.size());
        for (size_t k = 0; k < n; ++k) {
            auto opacity = uint8_t(255.0f / float(k + 1) + 0.5f);
            float col = piece.columns.empty() ? 0 : piece.columns[std::min(k, piece.columns.size() - 1)];
            float line = piece.rows.empty() ? 0 : piece.rows[std::min(k, piece.rows.size() - 1)];
            if (!piece.columns.empty() && !piece.rows.empty()) {
                sliver(qe::Rect(col - kSliver, line - kSliver, 2 * kSliver, 2 * kSliver), opacity, [&](qe::Size s) {
                    return qe::Affine{1 / s.width, 0, 0, 1 / s.height, 0, row};
                });
            } else if (!piece.columns.empty()) {
                // A column of the frame laid along the texture's row: the sliver's y (up, from the
                // frame's last row) goes where the screen's pixels are.
                float perPoint = csf * (span.to - span.from) / px.height;
                sliver(qe::Rect(col - kSliver, 0, 2 * kSliver, px.height), opacity, [&](qe::Size s) {
                    return qe::Affine{0, 1 / s.width, perPoint, 0, span.from, row};
                });
            } else {
                float perPoint = csf * (span.to - span.from) / px.width;
                sliver(qe::Rect(0, line - kSliver, px.width, 2 * kSliver), opacity, [&](qe::Size s) {
                    return qe::Affine{perPoint, 0, 0, 1 / s.height, span.from, row};
                });
            }
        }
    }
    r.flush();
    r.popProjection();
    r.popTarget();
    r.setAlphaMultiplier(fade);
    std::vector<uint8_t> rgba;
    target->readPixels(rgba);  // straight colours, top row (the last piece) first
    if (baked_) baked_->release();
    baked_ = qe::Texture::createWithRGBA(rgba.data(), width, rows);
    baked_->retain();
    baked_->setLinear(false);
    bakedSpans_ = spans;
    // The slivers read only the frame's own texels, so the rows are opaque where the frame is.
    const qe::Rect& rect = frame_->getRect();
    opaque_ = rect.size.width == px.width && rect.size.height == px.height &&
              frame_->getTexture()->isOpaqueWithin(rect);
    return true;
}

void BackdropEdges::draw(qe::Renderer& renderer, const qe::Affine& transform) {
    if (pieces_.empty() || getDisplayedOpacity() == 0) return;
    const qe::Rect view = renderer.getProjectionArea();  // a copy: baking pushes another
    const float sx = view.size.width > 0 ? float(renderer.getTargetWidth()) / view.size.width : 0;
    const float sy = view.size.height > 0 ? float(renderer.getTargetHeight()) / view.size.height : 0;
    // Where each piece's line lands on the target's pixels (a list kept from frame to frame, so a
    // frame allocates nothing).
    std::vector<Span>& spans = spans_;
    spans.resize(pieces_.size());
    for (size_t p = 0; p < pieces_.size(); ++p) {
        const EdgePiece& piece = pieces_[p];
        Span& s = spans[p];
        if (piece.columns.empty() == piece.rows.empty()) {  // a corner: one colour
            s = {0, 1, 0, 1};
            continue;
        }
        bool alongY = piece.rows.empty();
        qe::Vec2 lo = transform.apply(piece.area.origin);
        qe::Vec2 hi = transform.apply(qe::Vec2(piece.area.maxX(), piece.area.maxY()));
        float from = alongY ? (lo.y - view.origin.y) * sy : (lo.x - view.origin.x) * sx;
        float to = alongY ? (hi.y - view.origin.y) * sy : (hi.x - view.origin.x) * sx;
        float first = std::floor(std::min(from, to));
        s = {from - first, to - first, int(first), std::max(1, int(std::ceil(std::max(from, to) - first)))};
    }
    if ((!baked_ || !(spans == bakedSpans_)) && !bake(renderer, spans)) return;
    const float width = float(baked_->getPixelsWide());
    qe::Color4B c = qe::premultiplied(qe::Color4B(getColor(), getDisplayedOpacity()));
    qe::BlendMode blend = opaque_ && c.a == 255 ? qe::BlendMode::Opaque : qe::BlendMode::Normal;
    for (size_t p = 0; p < pieces_.size(); ++p) {
        const EdgePiece& piece = pieces_[p];
        const Span& s = spans[p];
        float v = (float(pieces_.size() - 1 - p) + 0.5f) / float(pieces_.size());
        float from = s.from / width, to = s.to / width;
        // Texture coordinate u at each corner: bl, br, tl, tr.
        float u[4];
        if (piece.columns.empty() == piece.rows.empty())
            std::fill(u, u + 4, 0.5f / width);
        else if (piece.rows.empty())
            u[0] = from, u[1] = from, u[2] = to, u[3] = to;
        else
            u[0] = from, u[1] = to, u[2] = from, u[3] = to;
        const qe::Rect& a = piece.area;
        const qe::Vec2 corners[4] = {{a.minX(), a.minY()}, {a.maxX(), a.minY()}, {a.minX(), a.maxY()},
                                     {a.maxX(), a.maxY()}};
        qe::Vertex out[4];
        for (int i = 0; i < 4; ++i) {
            qe::Vec2 at = transform.apply(corners[i]);
            out[i].x = at.x;
            out[i].y = at.y;
            out[i].u = u[i];
            out[i].v = v;
            out[i].r = c.r, out[i].g = c.g, out[i].b = c.b, out[i].a = c.a;
        }
        renderer.drawQuad(baked_, qe::Quad{out[0], out[1], out[2], out[3]}, blend);
    }
}
