/*
 * Holds the changing pose of one skeleton over shared, constant SkeletonData. The animation tracks
 * are the source of the pose: update advances their times, then apply rebuilds the pose from the
 * setup values, lays the active clips over it, picks attachments through the skin and computes
 * world transforms. Changing a track applies at once, so queries see the new pose without waiting
 * for an update. Pose arrays run parallel to the bones and slots of the data, so one index serves
 * both.
 */
#include "skeleton/SkeletonState.h"

#include <cmath>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "internal/AnimationSampler.h"

namespace qe {

namespace {

const std::string kEmptyName;

// Shared by states built without data, so data_ is not null and other methods can use it
// unchecked.
std::shared_ptr<const SkeletonData> emptyData() {
    static const std::shared_ptr<const SkeletonData> empty =
        std::make_shared<const SkeletonData>(makeEmptySkeletonData("empty skeleton"));
    return empty;
}

}  // namespace

// The angle of the transformed x axis, from -180 to 180, so a bone turned by 270 degrees reports
// -90.
float BonePose::worldRotation() const { return std::atan2(world.b, world.a) * 180.0f / 3.14159265358979f; }

SkeletonState::SkeletonState() : SkeletonState(nullptr) {}

SkeletonState::SkeletonState(std::shared_ptr<const SkeletonData> data, float scale)
    : data_(data ? std::move(data) : emptyData()), scale_(scale) {
    QE_ASSERT(!data_->skins.empty(), "skeleton data always has a default skin");
    // With the room reserved up front, growing the list up to kMaxTracks doesn't move entries that
    // track() has handed out pointers to.
    tracks_.reserve(kMaxTracks);
    bones_.resize(data_->bones.size());
    slots_.resize(data_->slots.size());
    setToSetupPose();
}

bool SkeletonState::setAnimation(int track, const std::string& name, bool loop) {
    QE_ASSERT(track >= 0 && track < kMaxTracks, "track index out of range");
    int index = data_->findAnimation(name);
    if (index < 0) {
        log(LogLevel::Warning, logtag::kSkeleton, "%s: no animation '%s'; track %d unchanged", data_->name.c_str(),
            name.c_str(), track);
        return false;
    }
    // Starting track 2 on an empty list makes three entries; 0 and 1 get the default value that
    // clearTrack also writes.
    if (static_cast<int>(tracks_.size()) <= track) tracks_.resize(track + 1);
    tracks_[track] = TrackEntry{index, 0.0f, loop};
    apply();
    return true;
}

void SkeletonState::clearTrack(int track) {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
    // The entry is blanked, not erased, so higher tracks keep their numbers.
    tracks_[track] = TrackEntry{};
    apply();
}

const TrackEntry* SkeletonState::track(int track) const {
    if (track < 0 || track >= static_cast<int>(tracks_.size()) || !tracks_[track].active()) return nullptr;
    return &tracks_[track];
}

std::string SkeletonState::currentAnimation(int track) const {
    const TrackEntry* entry = this->track(track);
    return entry ? data_->animations[entry->animation].name : std::string();
}

// A track with nothing playing counts as complete, and a looping one does not.
bool SkeletonState::isComplete(int track) const {
    const TrackEntry* entry = this->track(track);
    return !entry || (!entry->loop && entry->time >= data_->animations[entry->animation].duration);
}

bool SkeletonState::setSkin(const std::string& name) {
    int index = data_->findSkin(name);
    if (index < 0) {
        log(LogLevel::Warning, logtag::kSkeleton, "%s: no skin '%s'; skin '%s' kept", data_->name.c_str(), name.c_str(),
            skinName().c_str());
        return false;
    }
    skin_ = index;
    // The skin affects just which picture a name leads to, so bones and attachment names can stay
    // as they are.
    resolveAttachments();
    return true;
}

const std::string& SkeletonState::skinName() const { return data_->skins[skin_].name; }

void SkeletonState::update(float dt) {
    float step = dt * timeScale_;
    // A negative step would run time backwards, and a NaN would stay in the track's time for good,
    // so both count as no time passed.
    if (!std::isfinite(step) || step < 0) step = 0;
    for (TrackEntry& entry : tracks_) {
        if (!entry.active()) continue;
        float duration = data_->animations[entry.animation].duration;
        entry.time += step;
        // With duration 2, time 1.9 and step 0.3, a loop continues at 0.2, while a single run
        // stops at exactly 2, which isComplete tests for. A zero duration is kept away from fmod,
        // which would return NaN.
        if (entry.loop)
            entry.time = duration > 0 ? std::fmod(entry.time, duration) : 0.0f;
        else if (entry.time > duration)
            entry.time = duration;
    }
    apply();
}

// Starting from the setup pose keeps values of the previous frame from lingering where no clip
// sets them. Tracks are applied in index order. Attachments and world transforms come last, as
// they depend on the final names and local values.
void SkeletonState::apply() {
    resetPose();
    for (const TrackEntry& entry : tracks_) {
        if (!entry.active()) continue;
        applyAnimation(*data_, data_->animations[entry.animation], entry.time, bones_, slots_);
    }
    resolveAttachments();
    updateWorldTransforms();
}

void SkeletonState::setToSetupPose() {
    resetPose();
    resolveAttachments();
    updateWorldTransforms();
}

void SkeletonState::resetPose() {
    for (size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& b = data_->bones[i];
        BonePose& p = bones_[i];
        p.x = b.x;
        p.y = b.y;
        p.rotation = b.rotation;
        p.scaleX = b.scaleX;
        p.scaleY = b.scaleY;
    }
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].color = data_->slots[i].color;
        slots_[i].attachmentName = data_->slots[i].attachment;
    }
}

void SkeletonState::resolveAttachments() {
    const Skin& named = data_->skins[skin_];
    const Skin& fallback = data_->skins[0];
    for (size_t i = 0; i < slots_.size(); ++i) {
        int slot = static_cast<int>(i);
        int found = named.find(slot, slots_[i].attachmentName);
        // A name the current skin lacks falls back to the default skin, so a skin can list just
        // the pictures it changes. A hidden slot, with name -1, gets -1 from both.
        slots_[i].attachment = found >= 0 ? found : fallback.find(slot, slots_[i].attachmentName);
    }
}

void SkeletonState::updateWorldTransforms() {
    Affine root;
    // The scale enters through bones without a parent, and children inherit it once through their
    // parent's world transform.
    root.a = root.d = scale_;
    for (size_t i = 0; i < bones_.size(); ++i) {
        BonePose& p = bones_[i];
        Affine local = makeLocalTransform(p.x, p.y, p.rotation, p.scaleX, p.scaleY);
        int parent = data_->bones[i].parent;
        // Bones are stored parents first, so the parent's world transform is already current.
        p.world = (parent >= 0 ? bones_[parent].world : root) * local;
    }
}

const BonePose* SkeletonState::findBone(const std::string& name) const {
    int i = data_->findBone(name);
    return i < 0 ? nullptr : &bones_[i];
}

const SlotPose* SkeletonState::findSlot(const std::string& name) const {
    int i = data_->findSlot(name);
    return i < 0 ? nullptr : &slots_[i];
}

const std::string& SkeletonState::slotAttachmentName(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(slots_.size())) return kEmptyName;
    int name = slots_[slot].attachmentName;
    return name < 0 ? kEmptyName : data_->slotAttachmentNames[slot][name];
}

const RegionAttachment* SkeletonState::slotAttachment(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(slots_.size())) return nullptr;
    int a = slots_[slot].attachment;
    return a < 0 ? nullptr : &data_->attachments[a];
}

}  // namespace qe
