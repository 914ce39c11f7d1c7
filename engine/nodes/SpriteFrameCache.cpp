/*
 * Turns sprite sheet plists into named frames that sprites look up, and drops them again by sheet.
 * Loading resolves the plist to a full path, finds its picture, checks each frame's numbers and
 * registers the frame under its name, while a per-sheet record remembers which frame objects came
 * from that plist. The name table is shared by all sheets, so a later sheet may take over a name,
 * and removal compares frame pointers to leave such names alone. Placements on a shared page are
 * kept apart from loaded sheets: they can be set before a load, which then applies them, or after
 * it, when the registered frames are swapped.
 */
#include "engine/nodes/SpriteFrameCache.h"

#include <cmath>
#include <cstdio>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/Plist.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/SpriteFrame.h"

namespace qe {

namespace {
// Reads text such as "{{2,3},{40,50}}" into x 2, y 3, width 40, height 50. On a numeric failure
// `out` has already been written, so a caller must not use it after false.
bool parseRect(const std::string& s, Rect& out) {
    float x, y, w, h;
    char tail;
    // sscanf counts conversions, not literals matched after the last one. Reading the outer
    // closing brace as a fifth conversion is what makes a text cut off before it fail.
    if (std::sscanf(s.c_str(), " { { %f , %f } , { %f , %f } %c", &x, &y, &w, &h, &tail) != 5 || tail != '}')
        return false;
    out = Rect(x, y, w, h);
    // Not-a-number compares false with every bound, so finiteness is checked apart.
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// Either output may hold a new value even when this returns false: "{4,x}" sets `a` to 4 and then
// fails. Callers therefore put their default back. Negative numbers pass, as offsets need them.
bool parsePair(const std::string& s, float& a, float& b) {
    char tail;
    return std::sscanf(s.c_str(), " { %f , %f %c", &a, &b, &tail) == 3 && tail == '}' && std::isfinite(a) &&
           std::isfinite(b);
}

// What was wrong with a sheet's frames, told in one line per kind: how many frames were left out or
// loaded with a default, and the first of them with what was wrong with it.
struct FrameTally {
    unsigned count = 0;
    std::string first, why;
    void note(const std::string& frame, const std::string& what) {
        // The post-increment lets only the first frame store its name and reason; later ones just
        // raise the count.
        if (count++ == 0) {
            first = frame;
            why = what;
        }
    }
    void report(const std::string& plist, const char* outcome) const {
        if (count > 0)
            QE_LOGW(logtag::kSprites, "%s: %u frame(s) %s, the first '%s': %s", plist.c_str(), count, outcome,
                    first.c_str(), why.c_str());
    }
};

// Keeps two tallies because the outcomes differ: a frame left out is not registered by this load,
// while a defaulted one is registered with its bad field replaced. One frame can count twice in
// the second tally, once for its offset and once for its sourceSize.
struct SheetDamage {
    FrameTally leftOutFrames, defaulted;
    void leftOut(const std::string& frame, const std::string& why) { leftOutFrames.note(frame, why); }
    void fixed(const std::string& frame, const std::string& why) { defaulted.note(frame, why); }
    void report(const std::string& plist) const {
        leftOutFrames.report(plist, "left out");
        defaulted.report(plist, "loaded with a default");
    }
};

// The sheet's picture: next to the plist first, then through the search paths. "" when neither has it.
std::string findSheetPicture(const std::string& plistFullPath, const std::string& textureName) {
    FileUtils& files = FileUtils::getInstance();
    auto slash = plistFullPath.rfind('/');
    // A name starting with a slash is absolute, so joining it to the plist's folder would make a
    // wrong path; it goes straight to the second lookup.
    if (slash != std::string::npos && textureName[0] != '/') {
        std::string beside = plistFullPath.substr(0, slash + 1) + textureName;
        if (files.isFileExist(beside)) return beside;
    }
    return files.isFileExist(textureName) ? textureName : std::string();
}
}  // namespace

SpriteFrameCache& SpriteFrameCache::getInstance() {
    static SpriteFrameCache cache;
    return cache;
}

// Sheets are keyed by full path, so different spellings that resolve to one file count as the same
// sheet.
bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return loadedSheets_.count(FileUtils::getInstance().fullPathForFilename(plist)) != 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    std::string full = FileUtils::getInstance().fullPathForFilename(plist);
    if (full.empty()) return false;  // already logged as missing
    // A second load is a cheap success that leaves the registered frames untouched. To read the
    // plist again, the sheet has to be removed first.
    if (loadedSheets_.count(full)) return true;
    PlistResult sheet = loadPlist(full);
    if (!sheet.ok()) return false;  // loadPlist logged it
    const PlistValue& frames = sheet.root["frames"];
    if (!frames.isDict() || sheet.root["texture"].asString().empty()) {
        QE_LOGW(logtag::kSprites, "%s is no sprite sheet (needs 'texture' and 'frames')", plist.c_str());
        return false;
    }
    const std::string& pictureName = sheet.root["texture"].asString();
    std::string picture = findSheetPicture(full, pictureName);
    if (picture.empty()) {
        QE_LOGW(logtag::kSprites, "%s: its picture '%s' is missing", plist.c_str(), pictureName.c_str());
        return false;
    }
    Texture* texture = TextureCache::getInstance().addImage(picture);
    if (!texture) return false;  // the texture loader said why
    // A placement made before this load may name the one region of the picture still needed, the
    // rest being drawn from the page. An empty region means the picture stays whole.
    auto sheetPlacement = placements_.find(full);
    if (sheetPlacement != placements_.end() && sheetPlacement->second.keep.size.width > 0 &&
        sheetPlacement->second.keep.size.height > 0) {
        const Rect& k = sheetPlacement->second.keep;
        texture->keepOnlyRegion(int(k.minX()), int(k.minY()), int(k.size.width), int(k.size.height));
    }
    // The record is created once the plist and picture have both loaded, so the failures above
    // leave no trace and the same sheet can be tried again.
    SheetRecord& record = sheets_[full];
    record.picture = picture;
    Size texSize = texture->getContentSizeInPixels();
    SheetDamage damage;
    for (const auto& kv : frames.asDict()) {
        // A frame may live in a picture of its own (a texture that must tile with repeat wrapping
        // cannot share a sheet), named by its own "texture" key.
        Texture* frameTexture = texture;
        // Bounds are checked against the picture the frame really lives in, so this size changes
        // along with the texture below.
        Size frameTexSize = texSize;
        if (kv.second.has("texture")) {
            std::string own = findSheetPicture(full, kv.second["texture"].asString());
            frameTexture = own.empty() ? nullptr : TextureCache::getInstance().addImage(own);
            if (!frameTexture) {
                damage.leftOut(kv.first, "its own picture cannot be loaded");
                continue;
            }
            frameTexSize = frameTexture->getContentSizeInPixels();
        }
        Rect rect;
        const std::string& rectText = kv.second["rect"].asString();
        if (!parseRect(rectText, rect)) {
            damage.leftOut(kv.first, "its rect '" + rectText + "' is not a finite size above 0");
            continue;
        }
        // In a 256 x 256 picture, a rect at x 200 with width 60 ends at 260 and is left out; one
        // ending exactly at 256 is accepted.
        if (rect.minX() < 0 || rect.minY() < 0 || rect.maxX() > frameTexSize.width ||
            rect.maxY() > frameTexSize.height) {
            damage.leftOut(kv.first, "its rect " + rectText + " lies outside the " +
                                         std::to_string(int(frameTexSize.width)) + "x" +
                                         std::to_string(int(frameTexSize.height)) + " picture");
            continue;
        }
        Vec2 offset;
        // Without a sourceSize the frame counts as untrimmed, its full size being its rect's.
        Size original = rect.size;
        if (kv.second.has("offset") && !parsePair(kv.second["offset"].asString(), offset.x, offset.y)) {
            damage.fixed(kv.first, "its offset '" + kv.second["offset"].asString() + "' is not a finite pair");
            // The failed parse may have filled in one half of the pair, so both are reset.
            offset = Vec2();
        }
        if (kv.second.has("sourceSize") &&
            !parsePair(kv.second["sourceSize"].asString(), original.width, original.height)) {
            damage.fixed(kv.first,
                         "its sourceSize '" + kv.second["sourceSize"].asString() + "' is not a finite pair");
            original = rect.size;
        }
        // Swaps in the page and the rect there, after the bounds check, which applies to the
        // sheet's own picture. Offset and original size stay as read from the plist, so a sprite
        // keeps its size and position wherever the pixels come from. Frames with a picture of
        // their own are not moved.
        if (!kv.second.has("texture")) {
            auto placement = placements_.find(full);
            if (placement != placements_.end()) {
                auto placed = placement->second.rects.find(kv.first);
                if (placed != placement->second.rects.end()) {
                    frameTexture = placement->second.page;
                    rect = placed->second;
                }
            }
        }
        SpriteFrame* frame = SpriteFrame::create(frameTexture, rect, offset, original);
        addSpriteFrame(frame, kv.first);
        // Remembers which object this sheet put under the name, for the pointer comparison made
        // when the sheet is moved or removed.
        record.frames.emplace_back(kv.first, frame);
    }
    damage.report(plist);
    loadedSheets_.insert(full);
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retaining before the old entry is released keeps a frame alive when it is added again under
    // its own name. The table holds one reference per entry.
    frame->retain();
    auto it = frames_.find(name);
    if (it != frames_.end()) it->second->release();
    frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    auto it = frames_.find(name);
    if (it != frames_.end()) return it->second;
    // The set insert succeeds once per name, so a lookup repeated each frame logs a single line
    // until removeSpriteFrames clears the set.
    if (reportedMissing_.insert(name).second) QE_LOGW(logtag::kSprites, "no sprite frame named '%s'", name.c_str());
    return nullptr;
}

// Reads the rects straight from the plist without registering frames or loading the picture.
// Frames with their own picture or an unreadable rect are skipped silently, and rects are not
// checked against the picture's bounds.
bool SpriteFrameCache::readSheetFrames(const std::string& plist, std::string& picture,
                                       std::vector<SheetFrameRect>& frames) {
    frames.clear();
    picture = sheetPicture(plist);
    if (picture.empty()) return false;
    PlistResult sheet = loadPlist(FileUtils::getInstance().fullPathForFilename(plist));
    const PlistValue& all = sheet.root["frames"];
    if (!sheet.ok() || !all.isDict()) return false;
    for (const auto& kv : all.asDict()) {
        Rect rect;
        if (kv.second.has("texture") || !parseRect(kv.second["rect"].asString(), rect)) continue;
        frames.push_back({kv.first, rect});
    }
    return true;
}

void SpriteFrameCache::placeSheetFramesOnPage(const std::string& plist, Texture* page,
                                              const std::map<std::string, Rect>& rects, const Rect& keep) {
    std::string full = FileUtils::getInstance().fullPathForFilename(plist);
    if (full.empty() || !page) return;
    Placement& placement = placements_[full];
    // Retain comes before release so that placing the same page again cannot free it in between.
    page->retain();
    if (placement.page) placement.page->release();
    placement.page = page;
    placement.rects = rects;
    // Sprites made before may show any frame of a sheet loaded already: it stays whole.
    placement.keep = loadedSheets_.count(full) ? Rect() : keep;
    auto sheet = sheets_.find(full);
    // For a sheet not loaded yet the stored placement is enough: addSpriteFramesWithFile applies
    // it.
    if (sheet == sheets_.end()) return;
    for (auto& [name, frame] : sheet->second.frames) {
        auto placed = rects.find(name);
        if (placed == rects.end() || frame->getTexture() == page) continue;
        // A new frame is made instead of changing the old one, since sprites already showing the
        // old frame hold a reference to it and go on drawing from the sheet's picture.
        SpriteFrame* moved = SpriteFrame::create(page, placed->second, frame->getOffset(), frame->getOriginalSize());
        auto it = frames_.find(name);
        if (it == frames_.end() || it->second != frame) continue;  // replaced by a later sheet
        addSpriteFrame(moved, name);
        // The record must follow the swap, or the pointer comparison at removal would take this
        // frame for one replaced by another sheet.
        frame = moved;
    }
}

// Goes through loadPlist on each call and keeps no result, so it works for sheets that are not
// loaded. An empty string stands for any failure.
std::string SpriteFrameCache::sheetPicture(const std::string& plist) {
    std::string full = FileUtils::getInstance().fullPathForFilename(plist);
    if (full.empty()) return "";
    PlistResult sheet = loadPlist(full);
    if (!sheet.ok()) return "";
    const std::string& pictureName = sheet.root["texture"].asString();
    std::string picture = pictureName.empty() ? std::string() : findSheetPicture(full, pictureName);
    if (picture.empty()) QE_LOGW(logtag::kSprites, "%s names no picture that can be found", plist.c_str());
    return picture;
}

// Drops the sheet's frames including those on a page, unlike releaseSheetPictures. The placement
// stays, so loading the sheet again puts its frames back on the page.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string full = FileUtils::getInstance().fullPathForFilename(plist);
    auto sheet = sheets_.find(full);
    if (sheet == sheets_.end()) return;
    for (const auto& [name, frame] : sheet->second.frames) {
        auto it = frames_.find(name);
        if (it == frames_.end() || it->second != frame) continue;  // replaced by a later sheet
        frame->release();
        frames_.erase(it);
    }
    TextureCache::getInstance().removeTextureForKey(sheet->second.picture);
    sheets_.erase(sheet);
    loadedSheets_.erase(full);
}

// Lets go of the sheet's pictures but leaves frames on a page registered, as their pixels do not
// depend on those pictures. The sheet then counts as not loaded, and loading it again replaces the
// page frames by name.
void SpriteFrameCache::releaseSheetPictures(const std::string& plist) {
    std::string full = FileUtils::getInstance().fullPathForFilename(plist);
    auto sheet = sheets_.find(full);
    if (sheet == sheets_.end()) return;
    // A set, because many frames share one picture and each path should be removed once. It is
    // filled before the record is erased.
    std::set<std::string> pictures{sheet->second.picture};
    for (const auto& [name, frame] : sheet->second.frames) {
        Texture* texture = frame->getTexture();
        if (texture && texture->isPage()) continue;
        if (texture && !texture->getPath().empty()) pictures.insert(texture->getPath());
        auto it = frames_.find(name);
        if (it == frames_.end() || it->second != frame) continue;  // replaced by a later sheet
        frame->release();
        frames_.erase(it);
    }
    for (const std::string& picture : pictures) TextureCache::getInstance().removeTextureForKey(picture);
    sheets_.erase(sheet);
    loadedSheets_.erase(full);
}

// Clears names, records and the missing-name log, but not the placements or the texture cache's
// entries.
void SpriteFrameCache::removeSpriteFrames() {
    for (auto& kv : frames_) kv.second->release();
    frames_.clear();
    loadedSheets_.clear();
    sheets_.clear();
    reportedMissing_.clear();
}

// Affects later loads, which take their rects from the sheet again; frames already moved to a page
// stay registered as they are.
void SpriteFrameCache::forgetPagePlacements() {
    for (auto& kv : placements_)
        if (kv.second.page) kv.second.page->release();
    placements_.clear();
}

}  // namespace qe
