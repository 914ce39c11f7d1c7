/*
 * Turns skeleton JSON text into SkeletonData by filling one structure in passes: bones, slots,
 * skins, then animations. Each pass resolves names against what earlier passes stored, so their
 * order is fixed. Slots look up bones, skins look up slots, and attachment names get their
 * per-slot indices as slots and skins mention them. Field reads go through the jsonread helpers,
 * which receive a default along with the file and entry names.
 */
#include "skeleton/SkeletonJson.h"

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "internal/JsonRead.h"

namespace qe {

using nlohmann::json;
namespace jr = jsonread;

namespace {

// Builds the bone list with parents before children, so a single forward pass over it can compute
// world transforms. For root, arm (parent root) and hand (parent arm), the parent indices are -1,
// 0 and 1.
void parseBones(const json& root, SkeletonData& data) {
    const json* bones = jr::array(root, "bones", data.name, "skeleton");
    if (!bones) return;
    for (const json& b : *bones) {
        if (!b.is_object()) continue;
        BoneData bone;
        bone.name = jr::text(b, "name", "", data.name, "bone");
        std::string where = "bone '" + bone.name + "'";
        std::string parent = jr::text(b, "parent", "", data.name, where);
        // The first bone accepted becomes the root and keeps parent -1, whatever parent it names.
        if (!data.bones.empty()) {
            // The current bone is not in the list yet, so it cannot be found as its own parent,
            // and a cycle cannot form. A missing parent means the root, index 0, without a
            // warning.
            bone.parent = parent.empty() ? 0 : data.findBone(parent);
            if (bone.parent < 0) {
                log(LogLevel::Warning, logtag::kSkeleton, "%s: %s names unknown or later parent '%s'; root used",
                    data.name.c_str(), where.c_str(), parent.c_str());
                bone.parent = 0;
            }
        }
        bone.x = jr::number(b, "x", 0, data.name, where);
        bone.y = jr::number(b, "y", 0, data.name, where);
        bone.rotation = jr::number(b, "rotation", 0, data.name, where);
        bone.scaleX = jr::number(b, "scaleX", 1, data.name, where);
        bone.scaleY = jr::number(b, "scaleY", 1, data.name, where);
        data.bones.push_back(bone);
    }
}

void parseSlots(const json& root, SkeletonData& data) {
    const json* slots = jr::array(root, "slots", data.name, "skeleton");
    if (!slots) return;
    for (const json& s : *slots) {
        if (!s.is_object()) continue;
        SlotData slot;
        slot.name = jr::text(s, "name", "", data.name, "slot");
        std::string where = "slot '" + slot.name + "'";
        std::string bone = jr::text(s, "bone", "", data.name, where);
        slot.bone = data.findBone(bone);
        if (slot.bone < 0) {
            log(LogLevel::Warning, logtag::kSkeleton, "%s: %s names unknown bone '%s'; slot left out",
                data.name.c_str(), where.c_str(), bone.c_str());
            // Skipping before either push_back keeps data.slots and data.slotAttachmentNames the
            // same length; later slots simply move up one index.
            continue;
        }
        std::string color = jr::text(s, "color", "ffffffff", data.name, where);
        if (!jr::parseColor(color, slot.color))
            log(LogLevel::Warning, logtag::kSkeleton, "%s: %s has bad colour '%s'; white used", data.name.c_str(),
                where.c_str(), color.c_str());
        data.slots.push_back(slot);
        // The slot's name list must exist before internAttachmentName is called below with this
        // slot's index.
        data.slotAttachmentNames.emplace_back();
        std::string attachment = jr::text(s, "attachment", "", data.name, where);
        if (!attachment.empty())
            data.slots.back().attachment = data.internAttachmentName(static_cast<int>(data.slots.size()) - 1,
                                                                     attachment);
    }
}

RegionAttachment parseAttachment(const json& a, const std::string& name, const std::string& file,
                                 const std::string& where) {
    RegionAttachment r;
    r.name = name;
    // Without a "region" field, the attachment's own name is used: attachment "head" looks for
    // region "head" in the atlas.
    r.region = jr::text(a, "region", name, file, where);
    r.x = jr::number(a, "x", 0, file, where);
    r.y = jr::number(a, "y", 0, file, where);
    r.rotation = jr::number(a, "rotation", 0, file, where);
    r.scaleX = jr::number(a, "scaleX", 1, file, where);
    r.scaleY = jr::number(a, "scaleY", 1, file, where);
    r.width = jr::number(a, "width", 0, file, where);
    r.height = jr::number(a, "height", 0, file, where);
    // The attachment is kept even without a size, so indices pointing to it stay valid.
    if (r.width <= 0 || r.height <= 0)
        log(LogLevel::Warning, logtag::kSkeleton, "%s: %s has no size; it draws nothing", file.c_str(), where.c_str());
    // Built from the unscaled file values; the skeleton's scale is not known here, and the data is
    // shared by skeletons of different scales.
    r.local = makeLocalTransform(r.x, r.y, r.rotation, r.scaleX, r.scaleY);
    return r;
}

// Adds one skin whose rows are indexed by slot and then by attachment name index. The slots must
// be complete, since the row count is taken from them.
void parseSkin(const std::string& skinName, const json& skinJson, SkeletonData& data) {
    Skin skin;
    skin.name = skinName;
    skin.attachments.resize(data.slots.size());
    for (auto slotIt = skinJson.begin(); slotIt != skinJson.end(); ++slotIt) {
        int slot = data.findSlot(slotIt.key());
        if (slot < 0 || !slotIt->is_object()) {
            log(LogLevel::Warning, logtag::kSkeleton, "%s: skin '%s' names unknown slot '%s'; left out",
                data.name.c_str(), skinName.c_str(), slotIt.key().c_str());
            continue;
        }
        for (auto attIt = slotIt->begin(); attIt != slotIt->end(); ++attIt) {
            if (!attIt->is_object()) continue;
            std::string where = "skin '" + skinName + "' attachment '" + attIt.key() + "'";
            int nameIndex = data.internAttachmentName(slot, attIt.key());
            std::vector<int>& names = skin.attachments[slot];
            // Rows grow only as far as needed: name index 2 in an empty row gives -1, -1 and then
            // the new entry. Names interned later, by another skin for instance, do not lengthen
            // this row, so a reader must check the name index against its size.
            if (static_cast<int>(names.size()) <= nameIndex) names.resize(nameIndex + 1, -1);
            // Takes the index that the push_back on the next line will fill, so the two lines must
            // stay together.
            names[nameIndex] = static_cast<int>(data.attachments.size());
            data.attachments.push_back(parseAttachment(*attIt, attIt.key(), data.name, where));
        }
    }
    data.skins.push_back(std::move(skin));
}

void parseSkins(const json& root, SkeletonData& data) {
    static const json kNoSkin = json::object();
    const json* skins = jr::object(root, "skins", data.name, "skeleton");
    const json* def = skins ? jr::object(*skins, "default", data.name, "skins") : nullptr;
    if (!def && !data.slots.empty())
        log(LogLevel::Warning, logtag::kSkeleton, "%s: no default skin", data.name.c_str());
    parseSkin("default", def ? *def : kNoSkin, data);
    if (!skins) return;
    for (auto it = skins->begin(); it != skins->end(); ++it) {
        // Already parsed above; without this check the default skin would be added twice.
        if (it.key() == "default") continue;
        if (!it->is_object()) continue;
        parseSkin(it.key(), *it, data);
    }
}

}  // namespace

SkeletonData parseSkeletonJson(const std::string& text, const std::string& fileName) {
    SkeletonData data;
    data.name = fileName;
    std::string why;
    json root = jr::parseObject(text, why);
    if (root.is_discarded()) {
        log(LogLevel::Warning, logtag::kSkeleton, "%s: not a skeleton JSON object (%s); empty skeleton",
            fileName.c_str(), why.c_str());
        // Returns a prepared empty skeleton rather than data, which has no skins at this point and
        // so would lack skins[0].
        return makeEmptySkeletonData(fileName);
    }
    parseBones(root, data);
    parseSlots(root, data);
    parseSkins(root, data);
    if (const json* animations = jr::object(root, "animations", data.name, "skeleton"))
        detail::parseAnimations(*animations, data);
    return data;
}

}  // namespace qe
