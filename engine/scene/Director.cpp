/*
 * Drives each frame and owns the scene stack, with a reference count behind every scene pointer it
 * keeps. Requests to replace, push or pop only fill one pending slot, which is emptied after
 * actions, updates and timers have run, so scene changes asked for there take effect before the
 * same frame is drawn. A change either swaps scenes at once or hands both to a transition that is
 * advanced frame by frame. During a transition the stack already ends with the incoming scene,
 * while the running scene is the transition itself.
 */
#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/Ref.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/Transition.h"
#include "engine/scene/View.h"

namespace qe {

namespace {
Director* g_director = nullptr;
constexpr Size kDesignSize{2272, 1536};
}  // namespace

Director* Director::getInstance() {
    if (!g_director) g_director = new Director();
    return g_director;
}

Director* Director::peekInstance() { return g_director; }

void Director::destroyInstance() {
    if (!g_director) return;
    Director* d = g_director;
    // Runs while the singleton pointer is still set, so exit and cleanup callbacks can reach this
    // director.
    d->releaseScenes();
    // Nodes created and never added die here, while they can still unschedule themselves.
    AutoreleasePool::instance().drain();
    g_director = nullptr;
    delete d;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      dispatcher_(std::make_unique<EventDispatcher>()) {}

// Defined here because the header only forward declares the scheduler, action manager and
// dispatcher, and their unique_ptrs need complete types to delete them.
Director::~Director() = default;

// The transition goes first, since after a replace its outgoing scene is no longer on the stack.
// An outgoing scene kept by a push is only exited here; the loop over the stack cleans it up.
void Director::releaseScenes() {
    if (transition_) {
        if (Scene* out = transition_->getOutScene()) {
            if (out->isRunning()) out->onExit();
            if (!transitionKeepsOutgoing_) out->cleanup();
        }
        transition_->finish();
        transition_->release();
        transition_ = nullptr;
    }
    while (!stack_.empty()) {
        Scene* s = stack_.back();
        stack_.pop_back();
        if (s->isRunning()) s->onExit();
        s->cleanup();
        s->release();
    }
    running_ = nullptr;
    if (next_) next_->release();
    next_ = nullptr;
    pending_ = Pending::None;
    setOpenGLView(nullptr);
    // Functions still queued are dropped without being run.
    std::lock_guard<std::mutex> lock(queueMutex_);
    mainThreadQueue_.clear();
}

void Director::setOpenGLView(View* view) {
    if (view == view_) return;
    if (view) view->retain();
    if (view_) view_->release();
    view_ = view;
}

// --- scenes ---

void Director::runWithScene(Scene* scene) {
    QE_ASSERT(scene, "runWithScene: null scene");
    if (!stack_.empty()) {
        QE_LOGW(logtag::kDirector, "runWithScene while a scene runs: replacing it");
        replaceScene(scene);
        return;
    }
    // Two references are taken for a transition: this one belongs to transition_ and is released
    // in finishTransition, the one on the incoming scene belongs to the stack.
    scene->retain();
    if (auto* t = dynamic_cast<TransitionScene*>(scene)) {
        t->getInScene()->retain();
        stack_.push_back(t->getInScene());
        startTransition(t, nullptr, false);
        return;
    }
    stack_.push_back(scene);
    running_ = scene;
    enterScene(scene);
}

void Director::replaceScene(Scene* scene) {
    QE_ASSERT(scene, "replaceScene: null scene");
    // Retained before the waiting scene is released, so asking twice for the same scene cannot
    // drop its last reference.
    scene->retain();
    if (next_) next_->release();
    next_ = scene;
    pending_ = Pending::Replace;
}

void Director::pushScene(Scene* scene) {
    QE_ASSERT(scene, "pushScene: null scene");
    scene->retain();
    if (next_) next_->release();
    next_ = scene;
    pending_ = Pending::Push;
}

void Director::popScene() {
    if (next_) next_->release();
    next_ = nullptr;
    pending_ = Pending::Pop;
}

void Director::enterScene(Scene* scene) {
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    if (sceneEnteredHook_) sceneEnteredHook_(scene);
}

void Director::leaveScene(Scene* scene, bool cleanup) {
    scene->onExitTransitionDidStart();
    scene->onExit();
    if (cleanup) scene->cleanup();
}

// When the transition finishes in this frame the code falls through, so a request that waited for
// it is applied at once.
void Director::applyPendingScene(float dt) {
    if (transition_) {
        if (!transition_->advance(dt)) return;
        finishTransition();
    }
    if (pending_ == Pending::None) return;
    Pending what = pending_;
    Scene* next = next_;  // its reference passes to the stack (or the transition)
    // The slot is emptied before any scene callback runs; a request made from onEnter or onExit
    // then stays for a later frame instead of being overwritten.
    pending_ = Pending::None;
    next_ = nullptr;

    if (what == Pending::Pop) {
        if (stack_.size() < 2) {
            QE_LOGW(logtag::kDirector, "popScene with no scene underneath: ignored");
            return;
        }
        Scene* top = stack_.back();
        stack_.pop_back();
        leaveScene(top, true);
        top->release();
        running_ = stack_.back();
        enterScene(running_);
        return;
    }

    // With A, B on the stack, replacing by C gives A, C and cleans B up; pushing C gives A, B, C
    // and B is only exited.
    bool keep = what == Pending::Push;
    Scene* out = stack_.empty() ? nullptr : stack_.back();
    if (auto* t = dynamic_cast<TransitionScene*>(next)) {
        Scene* in = t->getInScene();
        in->retain();
        if (out && !keep) stack_.pop_back();
        stack_.push_back(in);
        startTransition(t, out, keep);
        if (out && !keep) out->release();  // the transition holds it until the end
        return;
    }
    if (out) {
        if (!keep) stack_.pop_back();
        leaveScene(out, !keep);
        if (!keep) out->release();
    }
    stack_.push_back(next);
    running_ = next;
    enterScene(next);
}

void Director::startTransition(TransitionScene* t, Scene* outgoing, bool keepOutgoing) {
    // Fingers down now would otherwise end on a scene that never saw them begin.
    dispatcher_->cancelAllTouches();
    // Set before begin, so isInTransition already holds in whatever begin calls, and the
    // dispatcher ignores new touches from here on.
    transition_ = t;
    transitionKeepsOutgoing_ = keepOutgoing;
    running_ = t;
    t->begin(outgoing);
    if (sceneEnteredHook_) sceneEnteredHook_(t->getInScene());
}

void Director::finishTransition() {
    TransitionScene* t = transition_;
    if (Scene* out = t->getOutScene()) {
        out->onExit();
        if (!transitionKeepsOutgoing_) out->cleanup();
    }
    Scene* in = t->getInScene();
    // Cleared before the incoming scene is told, so its callback sees no transition; the local
    // pointer keeps the object reachable until its release.
    transition_ = nullptr;
    running_ = in;
    in->onEnterTransitionDidFinish();
    t->finish();
    t->release();
}

// --- geometry ---

Size Director::getWinSize() const { return view_ ? view_->getDesignResolutionSize() : kDesignSize; }

Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : getWinSize(); }

Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2(0, 0); }

Size Director::getSafeSize() const { return view_ ? view_->getSafeSize() : getWinSize(); }

Vec2 Director::getSafeOrigin() const { return view_ ? view_->getSafeOrigin() : Vec2(0, 0); }

void Director::viewResized() {
    std::vector<Scene*> scenes(stack_.begin(), stack_.end());
    if (transition_ && transition_->getOutScene()) scenes.push_back(transition_->getOutScene());
    if (next_) {
        auto* t = dynamic_cast<TransitionScene*>(next_);
        scenes.push_back(t ? t->getInScene() : next_);
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        Scene* scene = scenes[i];
        // Skips scenes already handled. During a push transition the outgoing scene is both on the
        // stack and added above: for A, B, A the third entry is found at index 0 and passed over.
        if (std::find(scenes.begin(), scenes.begin() + i, scene) != scenes.begin() + i) continue;
        scene->retain();
        // A copy: a layer may add or remove nodes while it lays itself out again.
        std::vector<Node*> children = scene->getChildren();
        for (Node* child : children)
            if (auto* layer = dynamic_cast<Layer*>(child)) layer->onScreenResized();
        scene->release();
    }
}

// --- frame loop ---

void Director::mainLoop(float dt) {
    if (!animating_) return;
    if (frameHook_) dt = frameHook_(dt);
    // A clock that jumps back or a broken measurement must not run actions backwards or poison
    // every position with NaN: such a frame counts as no time.
    if (!std::isfinite(dt) || dt < 0) {
        if (!reportedBadDt_) QE_LOGW(logtag::kDirector, "frame time %g is not a time; counted as 0", double(dt));
        reportedBadDt_ = true;
        dt = 0;
    }
    // Stored after the hook and the check, so getFrameDt reports the corrected time.
    frameDt_ = dt;
    drainMainThreadQueue();
    actionManager_->update(dt);
    scheduler_->runUpdates(dt);
    scheduler_->runTimers(dt);
    applyPendingScene(dt);
    if (view_ && running_) view_->drawSceneTimed(running_);
    ++totalFrames_;
    AutoreleasePool::instance().drain();
}

// The flag is used up by the first call after restarting: at an interval of 1/60, a measured 30
// seconds becomes about 0.0167, and the next call returns its measurement unchanged. While still
// stopped the flag stays set.
float Director::takeResumeDt(float measured) {
    if (resumedFromStop_ && animating_) {
        resumedFromStop_ = false;
        return static_cast<float>(interval_);
    }
    return measured;
}

void Director::runOnMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    mainThreadQueue_.push_back(std::move(fn));
}

void Director::drainMainThreadQueue() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (mainThreadQueue_.empty()) return;
        // Swapped under the lock but run outside it, so a queued function can call runOnMainThread
        // without deadlocking on the mutex.
        runningQueue_.swap(mainThreadQueue_);
    }
    // Functions queued by these run next frame, as they went into the (now empty) queue.
    for (auto& fn : runningQueue_) fn();
    runningQueue_.clear();
}

}  // namespace qe
