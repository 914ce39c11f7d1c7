#pragma once
// A fading ribbon behind a moving node. The streak follows its own position: every setPosition that
// moves it at least minSegment points from the last point adds a point; points fade out over
// fadeSeconds and are dropped. Drawn as a textured triangle strip strokeWidth points wide.
#include <string>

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
    void setColor(const Color3B& c) override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    MotionStreak();
};

}  // namespace qe
