#pragma once
// The immutable description of a skeleton as loaded from its JSON file: bones (parents first), slots
// in draw order, skins of region attachments and animations. Names are resolved to indices at load
// time so that posing a skeleton each frame does no string work and no allocation.
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace qe {

// How a timeline moves from one key to the next.
enum class CurveType { Linear, Stepped, EaseIn, EaseOut, EaseInOut };

// Maps a key-to-key fraction t in [0, 1] through the curve (quadratic eases; stepped stays at 0).
float applyCurve(CurveType curve, float t);

// translate(x, y) * rotate(degrees counter-clockwise) * scale(sx, sy).
Affine makeLocalTransform(float x, float y, float rotationDeg, float scaleX, float scaleY);

struct BoneData {
    std::string name;
    int parent = -1;  // index of an earlier bone; -1 only for the root
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color4F color;
    int attachment = -1;  // index into the slot's attachment names; -1: nothing shown
};

// A picture from the atlas drawn as a quad centred on its offset in the bone's space.
struct RegionAttachment {
    std::string name;
    std::string region;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = 0, height = 0;
    // Attachment space to bone space, built once from the fields above.
    Affine local;
};

// A skin maps (slot, attachment name) to a region attachment.
struct Skin {
    std::string name;
    // attachments[slot][nameIndex] is an index into SkeletonData::attachments, or -1.
    std::vector<std::vector<int>> attachments;
    int find(int slot, int nameIndex) const;
};

struct ValueKey {
    float time = 0;
    float x = 0, y = 0;  // rotate uses x alone
    CurveType curve = CurveType::Linear;
};

struct BoneTimeline {
    enum class Kind { Rotate, Translate, Scale };
    int bone = 0;
    Kind kind = Kind::Rotate;
    std::vector<ValueKey> keys;
};

struct ColorKey {
    float time = 0;
    Color4F color;
    CurveType curve = CurveType::Linear;
};

// Colour of a slot; an alpha-only timeline changes the alpha and leaves red, green and blue alone.
struct SlotColorTimeline {
    int slot = 0;
    bool alphaOnly = false;
    std::vector<ColorKey> keys;
};

struct AttachmentKey {
    float time = 0;
    int name = -1;  // index into the slot's attachment names; -1 hides the slot
};

struct SlotAttachmentTimeline {
    int slot = 0;
    std::vector<AttachmentKey> keys;
};

struct AnimationClip {
    std::string name;
    float duration = 0;
    std::vector<BoneTimeline> bones;
    std::vector<SlotColorTimeline> colors;
    std::vector<SlotAttachmentTimeline> attachments;
};

struct SkeletonData {
    std::string name;  // the file it came from, for log lines
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    // Every attachment name a slot can show (from skins, setup and timelines), per slot.
    std::vector<std::vector<std::string>> slotAttachmentNames;
    std::vector<RegionAttachment> attachments;
    std::vector<Skin> skins;  // skins[0] is the default skin
    std::vector<AnimationClip> animations;

    // Indices by name, or -1.
    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    int findSkin(const std::string& name) const;
    int findAnimation(const std::string& name) const;
    int findAttachmentName(int slot, const std::string& name) const;
    // Index of the name in the slot's list, appending it when new.
    int internAttachmentName(int slot, const std::string& name);
    bool empty() const { return bones.empty(); }
};

// No bones, no slots, an empty default skin: what a missing or malformed file gives.
SkeletonData makeEmptySkeletonData(const std::string& name);

}  // namespace qe
