#pragma once
// Opacity (0..255). FadeTo ends exactly at its opacity; in between the value is rounded to the nearest
// step. FadeIn ends at 255 and FadeOut at 0, both from the opacity the node has when they start.
#include <cstdint>

#include "engine/scene/Action.h"

namespace qe {

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    FadeTo() = default;
    bool init(float duration, uint8_t opacity);
    uint8_t end_ = 255;
    uint8_t start_ = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;

protected:
    QE_CREATED_AUTORELEASED;
    FadeIn() = default;
    bool init(float duration) { return FadeTo::init(duration, 255); }
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;

protected:
    QE_CREATED_AUTORELEASED;
    FadeOut() = default;
    bool init(float duration) { return FadeTo::init(duration, 0); }
};

}  // namespace qe
