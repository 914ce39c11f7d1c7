#pragma once
// Every loaded sprite frame by name. Sheets are XML plists (see docs/formats.md); loading one twice
// is harmless, and a later sheet's frame of an existing name replaces it.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"

namespace qe {

class SpriteFrame;
class Texture;

class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();
    // Loads the sheet's frames; a missing or malformed sheet (or its texture) logs one line and adds
    // nothing. Returns whether frames were added (true for a sheet already loaded).
    bool addSpriteFramesWithFile(const std::string& plist);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    // The picture a sheet names, as a path the texture cache takes; "" (logged) when the sheet or its
    // picture cannot be found. Reads the sheet but adds no frames.
    static std::string sheetPicture(const std::string& plist);
    // Forgets the frames that the sheet added (unless a later sheet replaced them) and the sheet's
    // picture in the texture cache; sprites that show them keep them until they go.
    void removeSpriteFramesFromFile(const std::string& plist);
    // Lets go of what the sheet costs in texture memory: its frames that lie on its own pictures are
    // forgotten and the texture cache drops those pictures (freed once no sprite draws them); its
    // frames placed on a page stay, as the page is kept anyway. Adding the sheet again brings the
    // rest back.
    void releaseSheetPictures(const std::string& plist);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // A frame of a sheet that lies in the sheet's own picture, with its rectangle there in pixels.
    struct SheetFrameRect {
        std::string name;
        Rect rect;
    };
    // Reads a sheet's picture (as the texture cache takes it) and the frames that lie in it, without
    // adding any; false (logged) when the sheet cannot be read.
    static bool readSheetFrames(const std::string& plist, std::string& picture, std::vector<SheetFrameRect>& frames);
    // From now on the named frames of the sheet are made on the page at the given rectangles (pixels),
    // already loaded ones at once; sprites made before keep what they show. `keep` (pixels of the
    // sheet's picture; empty for all of it) holds every frame left on the sheet: a sheet loaded from
    // now on sends only that region of its picture to the GPU.
    void placeSheetFramesOnPage(const std::string& plist, Texture* page, const std::map<std::string, Rect>& rects,
                                const Rect& keep = Rect());
    // nullptr for an unknown name, logged once per name.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();
    // Forgets which sheets' frames are made on a page, and lets go of those pages: sheets loaded from
    // then on make all their frames on their own pictures; frames made before keep what they show.
    // (removeSpriteFrames keeps the placements, so a sheet loaded again goes back on its page.)
    void forgetPagePlacements();

private:
    SpriteFrameCache() = default;
    std::map<std::string, SpriteFrame*> frames_;
    std::set<std::string> loadedSheets_;
    // Per loaded sheet (by full path): its picture and the frames it added.
    struct SheetRecord {
        std::string picture;
        std::vector<std::pair<std::string, SpriteFrame*>> frames;
    };
    std::map<std::string, SheetRecord> sheets_;
    std::set<std::string> reportedMissing_;
    // Per sheet (by full path): the page its placed frames are made on (one reference held) and where.
    struct Placement {
        Texture* page = nullptr;
        std::map<std::string, Rect> rects;
        Rect keep;
    };
    std::map<std::string, Placement> placements_;
};

}  // namespace qe
