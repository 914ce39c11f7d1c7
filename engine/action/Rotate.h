#pragma once
// Rotation in degrees, clockwise. RotateBy turns by an angle from the rotation when it starts.
// RotateTo goes straight from the start value to its angle, without wrapping to the shorter way:
// from 350 to 10 it turns back 340 degrees. Ask for 370 to turn 20 degrees forward.
#include "engine/scene/Action.h"

namespace qe {

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    RotateBy() = default;
    bool init(float duration, float deltaAngle);
    float delta_ = 0;
    float start_ = 0;
};

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    RotateTo() = default;
    bool init(float duration, float angle);
    float end_ = 0;
    float start_ = 0;
};

}  // namespace qe
