/*
 * Combines several finite actions into one, run in order or side by side. Both types retain their
 * children and derive their own duration from them, then turn their progress back into seconds to
 * find each child's local progress. A child is started, updated up to exactly 1 and stopped, and
 * the composite records how far each has come so that stop() can tell which are still running.
 */
#include "engine/action/Sequence.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {

namespace {

// Retains the non-null actions of the list; logs the missing ones.
std::vector<FiniteTimeAction*> keepPresent(const std::vector<FiniteTimeAction*>& in, const char* kind) {
    std::vector<FiniteTimeAction*> out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (!in[i]) {
            QE_LOGW(logtag::kAction, "%s: action %zu of %zu is missing; left out", kind, i + 1, in.size());
            continue;
        }
        in[i]->retain();
        out.push_back(in[i]);
    }
    return out;
}

// The clones are not retained here; the composite created from the list does that in its init
// through keepPresent.
std::vector<FiniteTimeAction*> cloneAll(const std::vector<FiniteTimeAction*>& in) {
    std::vector<FiniteTimeAction*> out;
    out.reserve(in.size());
    for (FiniteTimeAction* a : in) out.push_back(a->clone());
    return out;
}

// Progress of an action of duration d at local time t.
float localProgress(float t, float d) { return d > 0 ? std::clamp(t / d, 0.0f, 1.0f) : 1.0f; }

}  // namespace

// --- Sequence ---

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return createAutoreleased<Sequence>(actions);
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    actions_ = keepPresent(actions, "sequence");
    float total = 0;
    for (FiniteTimeAction* a : actions_) {
        // Each start is the sum of the durations before it: 1, 0 and 2 s give starts 0, 1 and 1
        // and a total of 3.
        starts_.push_back(total);
        total += a->getDuration();
    }
    return initWithDuration(total);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* a : actions_) a->release();
}

Sequence* Sequence::clone() const { return create(cloneAll(actions_)); }

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    // Only the first action starts here. The others start when reached, so they read the node as
    // their predecessors left it.
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

void Sequence::stop() {
    // current_ equals the list size once everything has finished, or when the list is empty; then
    // no child is left to stop.
    if (current_ < actions_.size()) actions_[current_]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    const float now = t * duration_;
    // With durations 1, 0 and 2 s, a jump to t 0.5 gives now 1.5: the first action ends, the
    // instant one fires, and the third starts and gets progress 0.25. At t 1 the time test is
    // bypassed, so rounding cannot leave an action unfinished.
    while (current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_];
        const float start = starts_[current_];
        const float d = a->getDuration();
        if (t < 1.0f && now < start + d - kDoneTolerance) {
            a->update(localProgress(now - start, d));
            return;
        }
        a->update(1.0f);
        // A callback may have stopped the whole sequence (its target removed with cleanup).
        if (!target_) return;
        a->stop();
        // Advances after the child's stop, so until then stop() still finds the right child
        // through current_.
        if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
    }
}

// --- Spawn ---

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) { return createAutoreleased<Spawn>(actions); }

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    actions_ = keepPresent(actions, "spawn");
    finished_.assign(actions_.size(), 0);
    float longest = 0;
    for (FiniteTimeAction* a : actions_) longest = std::max(longest, a->getDuration());
    return initWithDuration(longest);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* a : actions_) a->release();
}

Spawn* Spawn::clone() const { return create(cloneAll(actions_)); }

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The flags are left from the last run when a repeat starts the spawn again; uncleared, its
    // children would be skipped.
    std::fill(finished_.begin(), finished_.end(), 0);
    for (FiniteTimeAction* a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!finished_[i]) actions_[i]->stop();
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const float now = t * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        // A child that ended early gets no more updates, so a function call in the list is not
        // made again every frame.
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        const float d = a->getDuration();
        // Each child ends at its own time: with 1 s and 2 s children, now 1 completes the first
        // and puts the second at 0.5.
        const bool ends = t >= 1.0f || now >= d - kDoneTolerance;
        finished_[i] = ends;
        a->update(ends ? 1.0f : localProgress(now, d));
        // A callback may have stopped the whole spawn (its target removed with cleanup).
        if (!target_) return;
        if (ends) a->stop();
    }
}

}  // namespace qe
