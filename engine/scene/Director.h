#pragma once
// Runs scenes and the frame. One frame with time dt: functions queued with runOnMainThread run first,
// then (1) actions step, (2) updates, (3) timers, (4) a pending scene change takes effect or a running
// transition advances by dt, (5) the running scene (or transition) is drawn; last the autorelease
// pool is drained.
//
// runWithScene takes effect at once (the scene gets onEnter, then onEnterTransitionDidFinish);
// replace, push and pop take effect at step 4 of the frame that asked for them (the last request of
// a frame wins). A request made while a transition runs waits until it has finished.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/Geometry.h"

namespace qe {

class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;
class TransitionScene;
class View;

class Director {
public:
    static Director* getInstance();
    // Tears the singleton down (scenes, caches of the scene layer); tests use it between cases.
    static void destroyInstance();
    // The singleton if it exists (never creates it); nullptr while it is being torn down.
    static Director* peekInstance();

    // Retains the view (and releases the previous one).
    void setOpenGLView(View* view);
    View* getOpenGLView() const { return view_; }

    // --- scenes ---
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    // The scene being run; while a transition runs it is the transition scene (whose in and out
    // scenes are the two being crossed).
    Scene* getRunningScene() const { return running_; }
    // True while a transition scene runs (no touches are delivered then).
    bool isInTransition() const { return transition_ != nullptr; }
    // Scenes kept by the director, bottom first; the last is the current (or incoming) one.
    const std::vector<Scene*>& getSceneStack() const { return stack_; }

    // --- geometry ---
    Size getWinSize() const;  // the design size in points
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // The visible rectangle less the edges a phone's notch, corners or home bar cover (the view's
    // safe insets); the whole visible rectangle where nothing covers the screen.
    Size getSafeSize() const;
    Vec2 getSafeOrigin() const;
    // Tells every scene the director keeps (the stack, both scenes of a transition, a scene waiting
    // to come in) that the visible rectangle changed; View::setFrameSize calls it for the director's view.
    void viewResized();
    void setContentScaleFactor(float f) { contentScale_ = f; }
    float getContentScaleFactor() const { return contentScale_; }

    // --- frame loop ---
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    // Whether frames come with a fixed dt (the headless runner, tests) rather than measured wall
    // time. With a fixed dt a scene that needs work finished blocks for it, so every run keeps its
    // frames; in wall time it waits frame after frame instead.
    void setFixedFrameTime(bool fixed) { fixedFrameTime_ = fixed; }
    bool isFixedFrameTime() const { return fixedFrameTime_; }
    // The dt of the frame under way (or of the last one), as the scenes were given it.
    float getFrameDt() const { return frameDt_; }
    // Stopping freezes all scenes; after starting again the first dt is one frame interval.
    void stopAnimation() { animating_ = false; resumedFromStop_ = true; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // One frame with time dt (steps 1 to 5 above). Does nothing while stopped.
    void mainLoop(float dt);
    // The dt the platform should feed after a stop (one frame interval), then the measured one.
    float takeResumeDt(float measured);
    unsigned getTotalFrames() const { return totalFrames_; }
    // Asks the platform loop to end after this frame.
    void end() { quitRequested_ = true; }
    bool isQuitRequested() const { return quitRequested_; }

    // Runs fn on the main thread at the start of the next frame; callable from any thread.
    void runOnMainThread(std::function<void()> fn);

    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return dispatcher_.get(); }

    // Called at the start of every frame the director runs, before anything steps, with the frame
    // time; the frame runs with the time it returns. A replay delivers its recorded touches and frame
    // times through it. An empty function removes it.
    void setFrameHook(std::function<float(float)> hook) { frameHook_ = std::move(hook); }

    // Called whenever a scene enters the stage (the runner's report lists them).
    void setSceneEnteredHook(std::function<void(Scene*)> hook) { sceneEnteredHook_ = std::move(hook); }

private:
    Director();
    ~Director();
    void applyPendingScene(float dt);
    void enterScene(Scene* scene);
    void leaveScene(Scene* scene, bool cleanup);
    void startTransition(TransitionScene* t, Scene* outgoing, bool keepOutgoing);
    void finishTransition();
    void drainMainThreadQueue();
    void releaseScenes();

    View* view_ = nullptr;
    Scene* running_ = nullptr;
    Scene* next_ = nullptr;
    TransitionScene* transition_ = nullptr;
    bool transitionKeepsOutgoing_ = false;  // a push keeps the outgoing scene on the stack
    std::vector<Scene*> stack_;
    enum class Pending { None, Replace, Push, Pop } pending_ = Pending::None;
    float contentScale_ = 1.0f;
    double interval_ = 1.0 / 60;
    bool fixedFrameTime_ = true;
    float frameDt_ = 0;
    bool displayStats_ = false;
    bool animating_ = true;
    bool resumedFromStop_ = false;
    bool quitRequested_ = false;
    bool reportedBadDt_ = false;  // a frame time that is not finite or is negative is logged once
    unsigned totalFrames_ = 0;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> dispatcher_;
    std::mutex queueMutex_;
    std::vector<std::function<void()>> mainThreadQueue_;
    std::vector<std::function<void()>> runningQueue_;  // swapped with the queue, reused every frame
    std::function<void(Scene*)> sceneEnteredHook_;
    std::function<float(float)> frameHook_;
};

}  // namespace qe
