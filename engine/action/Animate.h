#pragma once
// Frame animation: a list of sprite frames, each shown for delayPerUnit seconds, played by Animate on
// a Sprite. Animate is an interval action, so it works inside sequences and RepeatForever.
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Action.h"

namespace qe {

class SpriteFrame;

class Animation : public Ref {
public:
    // loops: how many times the frames play in one Animate (at least 1).
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops = 1);
    // Frames by name through the sprite frame cache; unknown names are logged and left out.
    static Animation* createWithSpriteFrameNames(const std::vector<std::string>& names, float delayPerUnit,
                                                 unsigned loops = 1);
    ~Animation() override;

    const std::vector<SpriteFrame*>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delay_; }
    unsigned getLoops() const { return loops_; }
    float getDuration() const { return delay_ * float(frames_.size()) * float(loops_); }
    // Puts the sprite's original frame back when the animation ends.
    void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
    bool getRestoreOriginalFrame() const { return restore_; }

private:
    QE_CREATED_AUTORELEASED;
    Animation() = default;
    bool init(const std::vector<SpriteFrame*>& frames, float delayPerUnit, unsigned loops);
    std::vector<SpriteFrame*> frames_;
    float delay_ = 0;
    unsigned loops_ = 1;
    bool restore_ = false;
};

class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    ~Animate() override;
    Animate* clone() const override;
    // The target must be a Sprite (a programming error otherwise).
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animation* getAnimation() const { return animation_; }

private:
    QE_CREATED_AUTORELEASED;
    Animate() = default;
    bool init(Animation* animation);
    Animation* animation_ = nullptr;
    SpriteFrame* original_ = nullptr;
    int shown_ = -1;
};

}  // namespace qe
