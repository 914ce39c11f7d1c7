#pragma once
// A posed skeleton, independent of drawing: tracks of animations, a time scale, the current skin,
// and the resulting bone transforms and slot attachments/colours. Each apply starts from the setup
// pose and applies track 0, then higher tracks in order, so a later track overrides what its
// timelines touch. Unknown animation or skin names log one line and change nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "skeleton/SkeletonData.h"

namespace qe {

struct BonePose {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local, rotation in degrees CCW
    Affine world;  // bone space to skeleton space (the skeleton node's own space)
    Vec2 worldPosition() const { return {world.tx, world.ty}; }
    // Degrees counter-clockwise of the bone's x axis in skeleton space.
    float worldRotation() const;
};

struct SlotPose {
    Color4F color;
    int attachmentName = -1;  // index into the slot's attachment names, -1: none
    int attachment = -1;      // resolved through the skins: index into SkeletonData::attachments, or -1
};

struct TrackEntry {
    int animation = -1;  // index into SkeletonData::animations; -1: an empty track
    float time = 0;      // wrapped into the duration while looping; held at the end otherwise
    bool loop = false;
    bool active() const { return animation >= 0; }
};

class SkeletonState {
public:
    static constexpr int kMaxTracks = 8;

    // An empty skeleton: no bones, no slots, nothing to animate.
    SkeletonState();
    // scale multiplies every length (bone offsets, translations, attachment offsets and sizes).
    explicit SkeletonState(std::shared_ptr<const SkeletonData> data, float scale = 1.0f);

    const SkeletonData& data() const { return *data_; }
    float scale() const { return scale_; }

    // Starts the animation from its beginning on the track and poses the skeleton at once.
    bool setAnimation(int track, const std::string& name, bool loop);
    void clearTrack(int track);
    // The track's entry, or nullptr when the track is empty.
    const TrackEntry* track(int track) const;
    // Name of the track's animation, or "".
    std::string currentAnimation(int track) const;
    // True when a non-looping animation on the track has reached its end (or the track is empty).
    bool isComplete(int track) const;

    // "default" goes back to the default skin alone.
    bool setSkin(const std::string& name);
    const std::string& skinName() const;

    void setTimeScale(float s) { timeScale_ = s; }
    float timeScale() const { return timeScale_; }

    // Advances every track by dt * timeScale, then poses the skeleton.
    void update(float dt);
    // Poses the skeleton from the tracks at their current times.
    void apply();
    // Bones and slots back to the setup pose (the tracks stay; the next update poses them again).
    void setToSetupPose();

    const std::vector<BonePose>& bones() const { return bones_; }
    const std::vector<SlotPose>& slots() const { return slots_; }
    const BonePose* findBone(const std::string& name) const;
    const SlotPose* findSlot(const std::string& name) const;
    // The slot's current attachment name, or "" when it shows nothing.
    const std::string& slotAttachmentName(int slot) const;
    // The attachment the slot draws (named skin first, then the default skin), or nullptr.
    const RegionAttachment* slotAttachment(int slot) const;

private:
    void resetPose();
    void resolveAttachments();
    void updateWorldTransforms();
    float sampleTime(const TrackEntry& entry) const;

    std::shared_ptr<const SkeletonData> data_;
    float scale_ = 1.0f;
    float timeScale_ = 1.0f;
    int skin_ = 0;
    std::vector<TrackEntry> tracks_;
    std::vector<BonePose> bones_;
    std::vector<SlotPose> slots_;
};

}  // namespace qe
