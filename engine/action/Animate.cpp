/*
 * Plays a list of sprite frames on a sprite over the duration of an interval action. The frame
 * list, timing and loop count live in one reference-counted object, which the action retains and
 * clones of the action share. Starting remembers the sprite's current frame, each update turns the
 * time fraction into a frame index, and stopping may put the remembered frame back.
 */
#include "engine/action/Animate.h"

#include <cmath>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/SpriteFrameCache.h"

namespace qe {

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    return createAutoreleased<Animation>(frames, delayPerUnit, loops);
}

bool Animation::init(const std::vector<SpriteFrame*>& frames, float delayPerUnit, unsigned loops) {
    for (SpriteFrame* f : frames) {
        if (!f) continue;
        // One reference per list entry, so a frame listed twice is retained twice; the destructor
        // releases entry by entry to match.
        f->retain();
        frames_.push_back(f);
    }
    delay_ = delayPerUnit;
    // With zero loops the slot total in Animate::update would be 0, and total - 1 would wrap
    // around.
    loops_ = loops ? loops : 1;
    return true;
}

Animation* Animation::createWithSpriteFrameNames(const std::vector<std::string>& names, float delayPerUnit,
                                                 unsigned loops) {
    std::vector<SpriteFrame*> frames;
    for (const auto& n : names)
        if (SpriteFrame* f = SpriteFrameCache::getInstance().getSpriteFrameByName(n)) frames.push_back(f);
    return createWithSpriteFrames(frames, delayPerUnit, loops);
}

Animation::~Animation() {
    for (SpriteFrame* f : frames_) f->release();
}

Animate* Animate::create(Animation* animation) {
    QE_ASSERT(animation, "Animate needs an animation");
    return createAutoreleased<Animate>(animation);
}

bool Animate::init(Animation* animation) {
    animation_ = animation;
    animation->retain();
    return initWithDuration(animation->getDuration());
}

Animate::~Animate() {
    if (original_) original_->release();
    if (animation_) animation_->release();
}

Animate* Animate::clone() const {
    Animate* a = create(animation_);
    a->setTag(getTag());
    return a;
}

void Animate::startWithTarget(Node* target) {
    auto* sprite = dynamic_cast<Sprite*>(target);
    QE_ASSERT(sprite, "Animate runs on a Sprite");
    ActionInterval::startWithTarget(target);
    SpriteFrame* current = sprite->getSpriteFrame();
    // Retained before the old one is released, because on a restart both may be the same frame.
    if (current) current->retain();
    if (original_) original_->release();
    original_ = current;
    // No index equals -1, so the first update sets a frame even when it is frame 0.
    shown_ = -1;
}

void Animate::update(float t) {
    const auto& frames = animation_->getFrames();
    if (frames.empty() || !target_) return;
    size_t total = frames.size() * animation_->getLoops();
    // Each frame owns an equal slice of the time; the end lands on the last frame.
    size_t slot = size_t(std::floor(double(t) * double(total)));
    // Only t = 1 or beyond gets here. With 4 frames and 2 loops the total is 8: t = 0.7 gives slot
    // 5, frame 1, and t = 1 gives slot 8, cut to 7, frame 3.
    if (slot >= total) slot = total - 1;
    int index = int(slot % frames.size());
    if (index == shown_) return;
    shown_ = index;
    static_cast<Sprite*>(target_)->setSpriteFrame(frames[size_t(index)]);
}

void Animate::stop() {
    // Runs before the base class stops, while target_ is still the sprite to restore.
    if (target_ && animation_->getRestoreOriginalFrame() && original_)
        static_cast<Sprite*>(target_)->setSpriteFrame(original_);
    ActionInterval::stop();
}

}  // namespace qe
