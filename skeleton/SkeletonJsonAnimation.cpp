// The "animations" part of a skeleton file: bone and slot timelines.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "internal/JsonRead.h"
#include "skeleton/SkeletonJson.h"

namespace qe {

using nlohmann::json;
namespace jr = jsonread;

namespace detail {

// An absent curve reads as "linear" and logs nothing here. An unknown name costs a warning but not
// the key, so the timeline keeps its times and values.
CurveType parseCurve(const json& key, const std::string& file, const std::string& where) {
    std::string name = jr::text(key, "curve", "linear", file, where);
    if (name == "linear") return CurveType::Linear;
    if (name == "stepped") return CurveType::Stepped;
    if (name == "easeIn") return CurveType::EaseIn;
    if (name == "easeOut") return CurveType::EaseOut;
    if (name == "easeInOut") return CurveType::EaseInOut;
    log(LogLevel::Warning, logtag::kSkeleton, "%s: %s: unknown curve '%s'; linear used", file.c_str(), where.c_str(),
        name.c_str());
    return CurveType::Linear;
}

}  // namespace detail

namespace {

// Keys out of order are put in order (stably) rather than sampled wrongly.
template <class Key>
void sortKeys(std::vector<Key>& keys, const std::string& file, const std::string& where) {
    // Strictly less, so equal times count as sorted: keys at 0, 1, 1 pass without a warning.
    auto byTime = [](const Key& a, const Key& b) { return a.time < b.time; };
    if (std::is_sorted(keys.begin(), keys.end(), byTime)) return;
    log(LogLevel::Warning, logtag::kSkeleton, "%s: %s: keys not sorted by time; sorted", file.c_str(), where.c_str());
    // Stability keeps keys with the same time in file order. Times 1 (A), 0, 1 (B) become 0, 1
    // (A), 1 (B), so two keys at one instant still make a jump from A to B.
    std::stable_sort(keys.begin(), keys.end(), byTime);
}

// A missing time is 0 and a negative one is raised to 0, so no key lies before the start of the
// animation.
float keyTime(const json& k, const std::string& file, const std::string& where) {
    return std::max(0.0f, jr::number(k, "time", 0, file, where));
}

void parseBoneTimeline(const json& keys, int bone, BoneTimeline::Kind kind, const std::string& file,
                       const std::string& where, AnimationClip& anim) {
    BoneTimeline tl;
    tl.bone = bone;
    tl.kind = kind;
    // A left-out component must change nothing, which is 1 for scale and 0 for an offset. A scale
    // key with just "x": 2 becomes (2, 1); with 0 as the default it would flatten the bone.
    float def = kind == BoneTimeline::Kind::Scale ? 1.0f : 0.0f;
    for (const json& k : keys) {
        if (!k.is_object()) continue;
        ValueKey key;
        key.time = keyTime(k, file, where);
        // The angle goes into x and y stays 0, so the three kinds can share one key type.
        if (kind == BoneTimeline::Kind::Rotate) {
            key.x = jr::number(k, "angle", 0, file, where);
        } else {
            key.x = jr::number(k, "x", def, file, where);
            key.y = jr::number(k, "y", def, file, where);
        }
        key.curve = detail::parseCurve(k, file, where);
        tl.keys.push_back(key);
    }
    // Empty timelines are dropped because lastKeyTime calls back() on the keys, which is undefined
    // for an empty vector. The slot timelines below keep the same rule.
    if (tl.keys.empty()) return;
    sortKeys(tl.keys, file, where);
    anim.bones.push_back(std::move(tl));
}

void parseBoneTimelines(const json& bones, const SkeletonData& data, AnimationClip& anim) {
    // Walking this table rather than the JSON members fixes the order to rotate, translate, scale
    // for each bone and passes over members with other names.
    static const std::pair<const char*, BoneTimeline::Kind> kKinds[] = {
        {"rotate", BoneTimeline::Kind::Rotate},
        {"translate", BoneTimeline::Kind::Translate},
        {"scale", BoneTimeline::Kind::Scale},
    };
    for (auto it = bones.begin(); it != bones.end(); ++it) {
        int bone = data.findBone(it.key());
        if (bone < 0 || !it->is_object()) {
            log(LogLevel::Warning, logtag::kSkeleton, "%s: animation '%s' names unknown bone '%s'; left out",
                data.name.c_str(), anim.name.c_str(), it.key().c_str());
            continue;
        }
        for (const auto& [kindName, kind] : kKinds) {
            std::string where = "animation '" + anim.name + "' bone '" + it.key() + "' " + kindName;
            // A bone need not have all three kinds; a null result means there is no such list to
            // read.
            if (const json* keys = jr::array(*it, kindName, data.name, where))
                parseBoneTimeline(*keys, bone, kind, data.name, where, anim);
        }
    }
}

// The skeleton data is not const here, since a key may name an attachment that no skin or slot has
// mentioned. Interning adds it to the slot's list after the skins were built, so their rows can be
// too short for it; Skin::find answers -1 and the slot shows nothing.
void parseAttachmentTimeline(const json& keys, int slot, const std::string& where, SkeletonData& data,
                             AnimationClip& anim) {
    SlotAttachmentTimeline tl;
    tl.slot = slot;
    for (const json& k : keys) {
        if (!k.is_object()) continue;
        AttachmentKey key;
        key.time = keyTime(k, data.name, where);
        std::string name = jr::text(k, "name", "", data.name, where);
        // A missing or empty name is a deliberate hide key, stored as -1, and must not be interned
        // as a name of its own.
        key.name = name.empty() ? -1 : data.internAttachmentName(slot, name);
        tl.keys.push_back(key);
    }
    if (tl.keys.empty()) return;
    sortKeys(tl.keys, data.name, where);
    anim.attachments.push_back(std::move(tl));
}

// Serves both the "color" and the "alpha" lists. In an alpha-only timeline the red, green and blue
// of the key keep their defaults and carry no meaning, so the alphaOnly flag has to travel with
// the keys.
void parseColorTimeline(const json& keys, int slot, bool alphaOnly, const std::string& where,
                        const std::string& file, AnimationClip& anim) {
    SlotColorTimeline tl;
    tl.slot = slot;
    tl.alphaOnly = alphaOnly;
    for (const json& k : keys) {
        if (!k.is_object()) continue;
        ColorKey key;
        key.time = keyTime(k, file, where);
        if (alphaOnly) {
            // Limits alpha to the valid range, so 1.5 in the file is stored as 1.
            key.color.a = std::clamp(jr::number(k, "alpha", 1, file, where), 0.0f, 1.0f);
        } else {
            std::string hex = jr::text(k, "color", "ffffffff", file, where);
            if (!jr::parseColor(hex, key.color))
                log(LogLevel::Warning, logtag::kSkeleton, "%s: %s: bad colour '%s'; white used", file.c_str(),
                    where.c_str(), hex.c_str());
        }
        key.curve = detail::parseCurve(k, file, where);
        tl.keys.push_back(key);
    }
    if (tl.keys.empty()) return;
    sortKeys(tl.keys, file, where);
    anim.colors.push_back(std::move(tl));
}

void parseSlotTimelines(const json& slots, SkeletonData& data, AnimationClip& anim) {
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        int slot = data.findSlot(it.key());
        if (slot < 0 || !it->is_object()) {
            log(LogLevel::Warning, logtag::kSkeleton, "%s: animation '%s' names unknown slot '%s'; left out",
                data.name.c_str(), anim.name.c_str(), it.key().c_str());
            continue;
        }
        std::string where = "animation '" + anim.name + "' slot '" + it.key() + "'";
        // The three lists are independent and a slot may have several. When both are present, the
        // alpha timeline is stored after the colour one in anim.colors.
        if (const json* keys = jr::array(*it, "attachment", data.name, where))
            parseAttachmentTimeline(*keys, slot, where + " attachment", data, anim);
        if (const json* keys = jr::array(*it, "color", data.name, where))
            parseColorTimeline(*keys, slot, false, where + " color", data.name, anim);
        if (const json* keys = jr::array(*it, "alpha", data.name, where))
            parseColorTimeline(*keys, slot, true, where + " alpha", data.name, anim);
    }
}

// Reading just the last key of each timeline works because the parsers sort the keys and drop
// empty timelines. A bone timeline ending at 0.8 and a colour timeline ending at 1.2 give 1.2; a
// clip without timelines gives 0.
float lastKeyTime(const AnimationClip& anim) {
    float t = 0;
    for (const BoneTimeline& tl : anim.bones) t = std::max(t, tl.keys.back().time);
    for (const SlotColorTimeline& tl : anim.colors) t = std::max(t, tl.keys.back().time);
    for (const SlotAttachmentTimeline& tl : anim.attachments) t = std::max(t, tl.keys.back().time);
    return t;
}

}  // namespace

namespace detail {

void parseAnimations(const json& animations, SkeletonData& data) {
    for (auto it = animations.begin(); it != animations.end(); ++it) {
        if (!it->is_object()) continue;
        AnimationClip anim;
        anim.name = it.key();
        std::string where = "animation '" + anim.name + "'";
        if (const json* bones = jr::object(*it, "bones", data.name, where)) parseBoneTimelines(*bones, data, anim);
        if (const json* slots = jr::object(*it, "slots", data.name, where)) parseSlotTimelines(*slots, data, anim);
        // The default of -1 marks an absent duration, and a negative one in the file is treated
        // alike. An explicit value is kept even if it is shorter than the last key, and so is 0.
        // The fallback needs the timelines, so it must follow both parsing calls above.
        anim.duration = jr::number(*it, "duration", -1, data.name, where);
        if (anim.duration < 0) anim.duration = lastKeyTime(anim);
        data.animations.push_back(std::move(anim));
    }
}

}  // namespace detail

}  // namespace qe
