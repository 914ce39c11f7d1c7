#include "engine/nodes/Residency.h"

#include "engine/base/FileUtils.h"
#include "engine/gfx/DecodePool.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/SpriteFrameCache.h"

namespace qe {

Residency& Residency::getInstance() {
    static Residency residency;
    return residency;
}

void Residency::load(const PictureSet& set) {
    FileUtils& files = FileUtils::getInstance();
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    TextureCache& textures = TextureCache::getInstance();
    for (const std::string& sheet : set.sheets) {
        std::string full = files.fullPathForFilename(sheet);
        if (full.empty()) continue;  // logged as missing by the lookup
        if (!frames.addSpriteFramesWithFile(sheet)) continue;
        sheets_.insert(full);
        // preload decodes only when a renderer draws; without one the header read above is all.
        textures.preload(SpriteFrameCache::sheetPicture(sheet));
    }
    for (const std::string& picture : set.pictures) {
        std::string full = files.fullPathForFilename(picture);
        if (full.empty() || !textures.preload(picture)) continue;
        pictures_.insert(full);
    }
}

void Residency::enter(const PictureSet& drawn, const PictureSet& next) {
    std::set<std::string> oldSheets = std::move(sheets_), oldPictures = std::move(pictures_);
    sheets_.clear();
    pictures_.clear();
    load(drawn);
    load(next);
    // Without decode workers (the browser) a picture read again is decoded inside a frame: there,
    // what was read once stays, and no scene change costs a long frame later. Without a renderer
    // nothing was decoded, so letting go would save nothing; and it would take with the sheet the
    // small frames a drawn run keeps on its page, so a logic-only run would lack frames (and the
    // sizes of buttons made from them) that the drawn run has.
    if (DecodePool::shared().workerCount() == 0 || !Renderer::current()) {
        sheets_.insert(oldSheets.begin(), oldSheets.end());
        pictures_.insert(oldPictures.begin(), oldPictures.end());
        return;
    }
    for (const std::string& sheet : oldSheets)
        if (!sheets_.count(sheet)) SpriteFrameCache::getInstance().releaseSheetPictures(sheet);
    for (const std::string& picture : oldPictures)
        if (!pictures_.count(picture)) TextureCache::getInstance().removeTextureForKey(picture);
}

void Residency::keepAlso(const PictureSet& more) { load(more); }

bool Residency::keeps(const std::string& name) const {
    std::string full = FileUtils::getInstance().fullPathForFilename(name);
    return sheets_.count(full) != 0 || pictures_.count(full) != 0;
}

bool Residency::allReady() const {
    const TextureCache& textures = TextureCache::getInstance();
    for (const std::string& sheet : sheets_)
        if (!textures.isReady(SpriteFrameCache::sheetPicture(sheet))) return false;
    for (const std::string& picture : pictures_)
        if (!textures.isReady(picture)) return false;
    return true;
}

void Residency::reset() {
    sheets_.clear();
    pictures_.clear();
}

}  // namespace qe
