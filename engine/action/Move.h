#pragma once
// Movement. MoveBy is relative to the position when it starts and stacks with other movers: if
// something else moves the node meanwhile, that motion is kept and the remaining delta added on top.
// MoveTo ends exactly at its position.
#include "engine/base/Geometry.h"
#include "engine/scene/Action.h"

namespace qe {

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    MoveBy() = default;
    bool init(float duration, const Vec2& delta);
    Vec2 delta_;
    Vec2 start_;
    Vec2 previous_;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    MoveTo() = default;
    bool init(float duration, const Vec2& position);
    Vec2 end_;
    Vec2 start_;
};

}  // namespace qe
