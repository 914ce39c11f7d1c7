#include "engine/scene/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {

bool ActionInterval::initWithDuration(float d) {
    if (!std::isfinite(d) || d < 0) {
        QE_LOGW(logtag::kAction, "duration %g is not a time; using 0", double(d));
        d = 0;
    }
    duration_ = d;
    elapsed_ = 0;
    done_ = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    done_ = false;
}

void ActionInterval::step(float dt) {
    elapsed_ += dt;
    done_ = elapsed_ >= duration_ - kDoneTolerance;
    // The last step lands exactly on the end state, however far it overshoots.
    update(done_ ? 1.0f : std::clamp(elapsed_ / duration_, 0.0f, 1.0f));
}

}  // namespace qe
