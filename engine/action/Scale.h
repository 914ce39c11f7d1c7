#pragma once
// Scale on x and y. ScaleBy multiplies its factors into the scale the node has when it starts;
// ScaleTo ends exactly at its scale.
#include "engine/scene/Action.h"

namespace qe {

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale) { return create(duration, scale, scale); }
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    ScaleTo() = default;
    bool init(float duration, float scaleX, float scaleY);
    float endX_ = 1, endY_ = 1;
    float startX_ = 1, startY_ = 1;
};

class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float factor) { return create(duration, factor, factor); }
    static ScaleBy* create(float duration, float factorX, float factorY);
    ScaleBy* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    QE_CREATED_AUTORELEASED;
    ScaleBy() = default;
    bool init(float duration, float factorX, float factorY);
    float factorX_ = 1, factorY_ = 1;
};

}  // namespace qe
