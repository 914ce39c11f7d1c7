#include "internal/AnimationSampler.h"

#include <algorithm>

namespace qe {

namespace {

// The index of the key in effect at time t: the last one at or before t (the first one before it).
template <class Key>
size_t keyAt(const std::vector<Key>& keys, float t) {
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    return next == keys.begin() ? 0 : static_cast<size_t>(next - keys.begin()) - 1;
}

// keyAt, plus the curved fraction of the way to the next key.
template <class Key>
size_t locate(const std::vector<Key>& keys, float t, float& fraction) {
    size_t i = keyAt(keys, t);
    fraction = 0;
    if (i + 1 >= keys.size() || t <= keys[i].time) return i;
    float span = keys[i + 1].time - keys[i].time;
    if (span > 0) fraction = applyCurve(keys[i].curve, (t - keys[i].time) / span);
    return i;
}

float lerp(float a, float b, float f) { return a + (b - a) * f; }

void applyBone(const BoneTimeline& tl, const BoneData& setup, float t, BonePose& pose) {
    float f;
    size_t i = locate(tl.keys, t, f);
    const ValueKey& k = tl.keys[i];
    const ValueKey& n = tl.keys[std::min(i + 1, tl.keys.size() - 1)];
    float x = lerp(k.x, n.x, f), y = lerp(k.y, n.y, f);
    switch (tl.kind) {
        case BoneTimeline::Kind::Rotate: pose.rotation = setup.rotation + x; break;
        case BoneTimeline::Kind::Translate:
            pose.x = setup.x + x;
            pose.y = setup.y + y;
            break;
        case BoneTimeline::Kind::Scale:
            pose.scaleX = setup.scaleX * x;
            pose.scaleY = setup.scaleY * y;
            break;
    }
}

void applyColor(const SlotColorTimeline& tl, float t, SlotPose& pose) {
    float f;
    size_t i = locate(tl.keys, t, f);
    const Color4F& k = tl.keys[i].color;
    const Color4F& n = tl.keys[std::min(i + 1, tl.keys.size() - 1)].color;
    pose.color.a = lerp(k.a, n.a, f);
    if (tl.alphaOnly) return;
    pose.color.r = lerp(k.r, n.r, f);
    pose.color.g = lerp(k.g, n.g, f);
    pose.color.b = lerp(k.b, n.b, f);
}

}  // namespace

void applyAnimation(const SkeletonData& data, const AnimationClip& animation, float time,
                    std::vector<BonePose>& bones, std::vector<SlotPose>& slots) {
    for (const BoneTimeline& tl : animation.bones) applyBone(tl, data.bones[tl.bone], time, bones[tl.bone]);
    for (const SlotColorTimeline& tl : animation.colors) applyColor(tl, time, slots[tl.slot]);
    for (const SlotAttachmentTimeline& tl : animation.attachments) {
        // Before its first key an attachment timeline leaves the slot as it is.
        if (time < tl.keys.front().time) continue;
        slots[tl.slot].attachmentName = tl.keys[keyAt(tl.keys, time)].name;
    }
}

}  // namespace qe
