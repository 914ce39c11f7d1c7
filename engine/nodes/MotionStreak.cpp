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
    strip_.reserve((capacity_ + 1) * 2);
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

void MotionStreak::edgeVertices(const Vec2* pos, size_t n, size_t i, Color4B c, float v, const Affine& toWorld) {
    Vec2 dir = pos[std::min(i + 1, n - 1)] - pos[i > 0 ? i - 1 : 0];
    float len = dir.length();
    Vec2 normal = len > 1e-6f ? Vec2(-dir.y, dir.x) / len : Vec2(0, 1);
    Vec2 half = normal * (stroke_ * 0.5f);
    for (int side = 0; side < 2; ++side) {
        Vec2 q = toWorld.apply(side == 0 ? pos[i] + half : pos[i] - half);
        Vertex out;
        out.x = q.x; out.y = q.y;
        out.u = float(side); out.v = v;
        out.r = c.r; out.g = c.g; out.b = c.b; out.a = c.a;
        strip_.push_back(out);
    }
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
    strip_.clear();
    const Color3B tint = getColor();
    const float opacity = getDisplayedOpacity();
    for (size_t i = 0; i < n; ++i) {
        float age = i < points_.size() ? points_[i].age : 0.0f;
        float alpha = std::max(0.0f, 1.0f - age / fade_);
        Color4B c = premultiplied(Color4B(tint, uint8_t(alpha * opacity + 0.5f)));
        edgeVertices(positions_.data(), n, i, c, float(i) / float(n - 1), toWorld);
    }
    renderer.drawTriangleStrip(texture_, strip_.data(), strip_.size());
}

}  // namespace qe
