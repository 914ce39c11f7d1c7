#pragma once
// A fading ribbon behind a moving node. The streak follows its own position: every setPosition that
// moves it at least minSegment points from the last point adds a point; points fade out over
// fadeSeconds and are dropped. Drawn as a textured triangle strip strokeWidth points wide, in the
// parent's space (the streak's own position is only where the ribbon's head is).
#include <string>
#include <vector>

#include "engine/gfx/Renderer.h"
#include "engine/scene/Node.h"

namespace qe {

class Texture;

class MotionStreak : public Node {
public:
    // A missing texture logs once and the streak is drawn in flat colour.
    static MotionStreak* create(float fadeSeconds, float minSegment, float strokeWidth, const Color3B& color,
                                const std::string& textureFile);
    ~MotionStreak() override;

    void setPosition(const Vec2& p) override;
    using Node::setPosition;
    // Forgets every point.
    void reset();
    unsigned getPointCount() const;
    // The i-th point (oldest first) in the parent's space.
    Vec2 getPoint(unsigned i) const;
    void setColor(const Color3B& c) override;
    Texture* getTexture() const { return texture_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    QE_CREATED_AUTORELEASED;
    MotionStreak();
    using Node::init;
    bool init(float fadeSeconds, float minSegment, float strokeWidth, const Color3B& color,
              const std::string& textureFile);

private:
    struct Point {
        Vec2 pos;
        float age;
    };
    void addPoint(const Vec2& p);

    float fade_ = 0.5f, minSeg_ = 0, stroke_ = 1;
    Texture* texture_ = nullptr;
    std::vector<Point> points_;  // oldest first; capacity fixed at creation
    size_t capacity_ = 0;
    std::vector<Vec2> positions_;  // draw scratch, sized once
};

}  // namespace qe
