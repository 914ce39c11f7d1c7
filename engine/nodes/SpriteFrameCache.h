#pragma once
// Every loaded sprite frame by name. Sheets are XML plists (see docs/formats.md); loading one twice
// is harmless, and a later sheet's frame of an existing name replaces it.
#include <map>
#include <set>
#include <string>

namespace qe {

class SpriteFrame;

class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();
    // Loads the sheet's frames; a missing or malformed sheet (or its texture) logs one line and adds
    // nothing. Returns whether frames were added (true for a sheet already loaded).
    bool addSpriteFramesWithFile(const std::string& plist);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // nullptr for an unknown name, logged once per name.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();

private:
    SpriteFrameCache() = default;
    std::map<std::string, SpriteFrame*> frames_;
    std::set<std::string> loadedSheets_;
    std::set<std::string> reportedMissing_;
};

}  // namespace qe
