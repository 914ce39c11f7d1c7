#pragma once
// Runs scenes and the frame. One frame with time dt: (1) actions step, (2) updates, (3) timers,
// (4) a pending scene change takes effect, (5) the running scene (or transition) is drawn,
// then the autorelease pool is drained.
#include <deque>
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
class View;

class Director {
public:
    static Director* getInstance();
    // Tears the singleton down (scenes, caches of the scene layer); tests use it between cases.
    static void destroyInstance();

    void setOpenGLView(View* view);
    View* getOpenGLView() const { return view_; }

    // --- scenes ---
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    Scene* getRunningScene() const { return running_; }
    // True while a transition scene runs (no touches are delivered then).
    bool isInTransition() const;

    // --- geometry ---
    Size getWinSize() const;  // the design size in points
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setContentScaleFactor(float f) { contentScale_ = f; }
    float getContentScaleFactor() const { return contentScale_; }

    // --- frame loop ---
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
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

    // Called whenever a scene enters the stage (the runner's report lists them).
    void setSceneEnteredHook(std::function<void(Scene*)> hook) { sceneEnteredHook_ = std::move(hook); }

private:
    Director();
    ~Director();
    void applyPendingScene();
    void drawFrame();
    void drainMainThreadQueue();

    View* view_ = nullptr;
    Scene* running_ = nullptr;
    Scene* next_ = nullptr;
    std::vector<Scene*> stack_;
    enum class Pending { None, Replace, Push, Pop } pending_ = Pending::None;
    float contentScale_ = 1.0f;
    double interval_ = 1.0 / 60;
    bool displayStats_ = false;
    bool animating_ = true;
    bool resumedFromStop_ = false;
    bool quitRequested_ = false;
    unsigned totalFrames_ = 0;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> dispatcher_;
    std::mutex queueMutex_;
    std::deque<std::function<void()>> mainThreadQueue_;
    std::function<void(Scene*)> sceneEnteredHook_;
};

}  // namespace qe
