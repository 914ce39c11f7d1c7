#pragma once
// Waits for its duration and changes nothing.
#include "engine/scene/Action.h"

namespace qe {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override { return create(duration_); }
    void update(float t) override {}

protected:
    QE_CREATED_AUTORELEASED;
    DelayTime() = default;
};

inline DelayTime* DelayTime::create(float duration) { return createAutoreleased<DelayTime>(duration); }

}  // namespace qe
