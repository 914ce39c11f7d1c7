/*
 * Evaluates easing curves, builds 2D transforms and turns the names in a skeleton into indices.
 * Loading code interns attachment names and looks up bones and slots while it fills the data;
 * posing code then works from the stored indices. A failed lookup gives -1, and Skin::find accepts
 * -1 as input, so a hidden slot needs no special case in its callers.
 */
#include "skeleton/SkeletonData.h"

#include <algorithm>
#include <cmath>

namespace qe {

// Stepped gives 0 even at t = 1, so the next value appears when sampling moves on to the next key.
// The halves of EaseInOut meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float applyCurve(CurveType curve, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (curve) {
        case CurveType::Linear: return t;
        case CurveType::Stepped: return 0.0f;
        case CurveType::EaseIn: return t * t;
        case CurveType::EaseOut: return 1.0f - (1.0f - t) * (1.0f - t);
        case CurveType::EaseInOut:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    }
    return t;
}

Affine makeLocalTransform(float x, float y, float rotationDeg, float scaleX, float scaleY) {
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    float c = std::cos(rotationDeg * kDegToRad), s = std::sin(rotationDeg * kDegToRad);
    Affine t;
    t.a = c * scaleX;
    t.b = s * scaleX;
    t.c = -s * scaleY;
    t.d = c * scaleY;
    t.tx = x;
    t.ty = y;
    return t;
}

// A row may be shorter than the slot's name list, because names interned after the skin was read
// don't lengthen it. Such an index means the skin has no picture for that name.
int Skin::find(int slot, int nameIndex) const {
    if (slot < 0 || nameIndex < 0 || slot >= static_cast<int>(attachments.size())) return -1;
    const std::vector<int>& names = attachments[slot];
    return nameIndex < static_cast<int>(names.size()) ? names[nameIndex] : -1;
}

namespace {
template <class T>
int findByName(const std::vector<T>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

int SkeletonData::findBone(const std::string& wanted) const { return findByName(bones, wanted); }
int SkeletonData::findSlot(const std::string& wanted) const { return findByName(slots, wanted); }
int SkeletonData::findSkin(const std::string& wanted) const { return findByName(skins, wanted); }
int SkeletonData::findAnimation(const std::string& wanted) const { return findByName(animations, wanted); }

int SkeletonData::findAttachmentName(int slot, const std::string& attachment) const {
    if (slot < 0 || slot >= static_cast<int>(slotAttachmentNames.size())) return -1;
    const std::vector<std::string>& names = slotAttachmentNames[slot];
    auto it = std::find(names.begin(), names.end(), attachment);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

SkeletonData makeEmptySkeletonData(const std::string& name) {
    SkeletonData data;
    data.name = name;
    data.skins.emplace_back();
    data.skins.back().name = "default";
    return data;
}

// Names are appended and not moved, so indices already stored in keys and skins stay valid.
int SkeletonData::internAttachmentName(int slot, const std::string& attachment) {
    if (slot < 0 || slot >= static_cast<int>(slotAttachmentNames.size())) return -1;
    int found = findAttachmentName(slot, attachment);
    if (found >= 0) return found;
    slotAttachmentNames[slot].push_back(attachment);
    return static_cast<int>(slotAttachmentNames[slot].size()) - 1;
}

}  // namespace qe
