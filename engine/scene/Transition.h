#pragma once
// Transition scenes. The director runs one like a scene: at the start the outgoing scene gets
// onExitTransitionDidStart and the incoming one onEnter (both then run: actions and updates). From the
// next frame on, step 4 adds the frame dt to the elapsed time; once it reaches the duration the
// outgoing scene exits (and, for a replace, is cleaned up and released) and the incoming one gets
// onEnterTransitionDidFinish and becomes the running scene. Touches in progress are cancelled at the
// start and none are delivered until the end. Drawing lives in TransitionDraw.cpp.
#include <algorithm>

#include "engine/base/Geometry.h"
#include "engine/scene/Scene.h"

namespace qe {

class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return in_; }
    Scene* getOutScene() const { return out_; }
    float getDuration() const { return duration_; }
    float getElapsed() const { return elapsed_; }
    // Progress 0..1 of the transition.
    float getProgress() const { return duration_ > 0 ? std::min(1.0f, elapsed_ / duration_) : 1.0f; }
    ~TransitionScene() override;

    // For the director. begin retains outgoing (may be nullptr) and starts both scenes' lifecycle.
    void begin(Scene* outgoing);
    // Advances by dt; returns true once it is over.
    bool advance(float dt);
    // Drops the references to both scenes (the director has run their lifecycle calls).
    void finish();
    void visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity) override;

protected:
    using Scene::init;
    bool init(float t, Scene* scene);
    // Draws both scenes for the current progress.
    virtual void drawTransition(Renderer& renderer, const Affine& parentTransform) = 0;
    Scene* in_ = nullptr;
    Scene* out_ = nullptr;
    float duration_ = 0;
    float elapsed_ = 0;
};

// The old scene fades to black for T/2, then the new one appears from black for T/2.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float t, Scene* scene, Color3B color = Color3B::black());

protected:
    QE_CREATED_AUTORELEASED;
    using TransitionScene::init;
    bool init(float t, Scene* scene, Color3B color);
    void drawTransition(Renderer& renderer, const Affine& parentTransform) override;
    Color3B color_;
};

// The new scene fades in over the old one for T.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float t, Scene* scene);

protected:
    QE_CREATED_AUTORELEASED;
    void drawTransition(Renderer& renderer, const Affine& parentTransform) override;
};

}  // namespace qe
