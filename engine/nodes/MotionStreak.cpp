#include "engine/nodes/MotionStreak.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/gfx/Texture.h"

namespace qe {

namespace {
// Points a ribbon keeps at most: a fast node adds about one a frame, at up to this many frames a second.
constexpr float kPointsPerSecond = 120.0f;
}  // namespace

MotionStreak* MotionStreak::create(float fadeSeconds, float minSegment, float strokeWidth, const Color3B& color,
                                   const std::string& textureFile) {
    return createAutoreleased<MotionStreak>(fadeSeconds, minSegment, strokeWidth, color, textureFile);
}

bool MotionStreak::init(float fadeSeconds, float minSegment, float strokeWidth, const Color3B& color,
                        const std::string& textureFile) {
    if (!Node::init()) return false;
    fade_ = fadeSeconds > 0 ? fadeSeconds : 0.01f;
    minSeg_ = std::max(0.0f, minSegment);
    stroke_ = strokeWidth;
    setColor(color);
    capacity_ = size_t(std::ceil(fade_ * kPointsPerSecond)) + 2;
    points_.reserve(capacity_);
    positions_.resize(capacity_ + 1);
    Texture* t = textureFile.empty() ? nullptr : TextureCache::getInstance().addImage(textureFile);
    if (!t) t = TextureCache::getInstance().getWhiteTexture();  // the cache logged the miss
    t->retain();
    texture_ = t;
    return true;
}

MotionStreak::MotionStreak() = default;

MotionStreak::~MotionStreak() {
    if (texture_) texture_->release();
}

void MotionStreak::setPosition(const Vec2& p) {
    Node::setPosition(p);
    if (points_.empty() || points_.back().pos.distance(p) >= minSeg_) addPoint(p);
}

void MotionStreak::addPoint(const Vec2& p) {
    if (points_.size() == capacity_) points_.erase(points_.begin());  // no allocation: capacity is kept
    points_.push_back({p, 0.0f});
}

void MotionStreak::reset() { points_.clear(); }

unsigned MotionStreak::getPointCount() const { return unsigned(points_.size()); }

Vec2 MotionStreak::getPoint(unsigned i) const {
    QE_ASSERT(i < points_.size(), "streak point index out of range");
    return points_[i].pos;
}

void MotionStreak::setColor(const Color3B& c) { Node::setColor(c); }

void MotionStreak::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void MotionStreak::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void MotionStreak::update(float dt) {
    size_t dead = 0;
    for (Point& p : points_) {
        p.age += dt;
        if (p.age >= fade_) ++dead;
    }
    // Ages only grow from the newest to the oldest, so the faded ones are all at the front.
    if (dead) points_.erase(points_.begin(), points_.begin() + long(dead));
}

void MotionStreak::draw(Renderer& renderer, const Affine& transform) {
    if (points_.empty() || !texture_) return;
    // The points live in the parent's space: undo this node's own placement.
    Affine toWorld = transform * getNodeToParentTransform().inverse();
    size_t n = 0;
    for (const Point& p : points_) positions_[n++] = p.pos;
    // The head reaches the node's current place even before it has moved a whole segment.
    bool head = positions_[n - 1].distance(getPosition()) > 1e-3f;
    if (head) positions_[n++] = getPosition();
    if (n < 2) return;
    const Color3B tint = getColor();
    const float opacity = getDisplayedOpacity();
    const float halfStroke = stroke_ * 0.5f;
    // Each point gives the ribbon's two edges, half the stroke to either side across the way it
    // runs there.
    VertexRun run = renderer.queueStrip(texture_, n * 2);
    const float uLeft = run.mapU(0), uRight = run.mapU(1);
    Vertex* out = run.vertices;
    for (size_t i = 0; i < n; ++i, out += 2) {
        float age = i < points_.size() ? points_[i].age : 0.0f;
        float alpha = std::max(0.0f, 1.0f - age / fade_);
        Color4B c = run.color(premultiplied(Color4B(tint, uint8_t(alpha * opacity + 0.5f))));
        Vec2 dir = positions_[std::min(i + 1, n - 1)] - positions_[i > 0 ? i - 1 : 0];
        float len = dir.length();
        Vec2 normal = len > 1e-6f ? Vec2(-dir.y, dir.x) / len : Vec2(0, 1);
        Vec2 half = normal * halfStroke;
        float v = run.mapV(float(i) / float(n - 1));
        Vec2 left = toWorld.apply(positions_[i] + half), right = toWorld.apply(positions_[i] - half);
        out[0].x = left.x; out[0].y = left.y; out[0].u = uLeft; out[0].v = v;
        out[1].x = right.x; out[1].y = right.y; out[1].u = uRight; out[1].v = v;
        for (Vertex* e : {out, out + 1}) {
            e->r = c.r; e->g = c.g; e->b = c.b; e->a = c.a;
        }
    }
}

}  // namespace qe
