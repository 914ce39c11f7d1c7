/*
 * Reads an atlas description into named rectangles and holds one reference to its page texture.
 * fromJson checks the rectangles by themselves; loadPage later gets the picture and drops those
 * that do not fit in it. Region indices are therefore settled only once loadPage has succeeded.
 * The texture reference taken there moves with the atlas and is released by whichever object owns
 * it last.
 */
#include "skeleton/TextureAtlas.h"

#include <nlohmann/json.hpp>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/Numbers.h"
#include "engine/gfx/Texture.h"
#include "internal/JsonRead.h"

namespace qe {

using nlohmann::json;
namespace jr = jsonread;

// Balances the retain() in loadPage; the pointer is null when no page was loaded or the atlas was
// moved from.
TextureAtlas::~TextureAtlas() {
    if (texture_) texture_->release();
}

TextureAtlas::TextureAtlas(TextureAtlas&& other) noexcept
    : file_(std::move(other.file_)), page_(std::move(other.page_)), regions_(std::move(other.regions_)),
      texture_(other.texture_) {
    // The reference changes owner without a retain, so the source must forget it or its destructor
    // would release it a second time.
    other.texture_ = nullptr;
}

TextureAtlas& TextureAtlas::operator=(TextureAtlas&& other) noexcept {
    // Without this check, self-assignment would release the texture and then set the pointer to
    // null.
    if (this == &other) return *this;
    if (texture_) texture_->release();
    file_ = std::move(other.file_);
    page_ = std::move(other.page_);
    regions_ = std::move(other.regions_);
    texture_ = other.texture_;
    other.texture_ = nullptr;
    return *this;
}

TextureAtlas TextureAtlas::fromJson(const std::string& text, const std::string& fileName) {
    TextureAtlas atlas;
    atlas.file_ = fileName;
    std::string why;
    json root = jr::parseObject(text, why);
    if (root.is_discarded()) {
        log(LogLevel::Warning, logtag::kSkeleton, "%s: not an atlas JSON object (%s); no regions", fileName.c_str(),
            why.c_str());
        return atlas;
    }
    atlas.page_ = jr::text(root, "page", "", fileName, "atlas");
    const json* regions = jr::object(root, "regions", fileName, "atlas");
    if (!regions) return atlas;
    for (auto it = regions->begin(); it != regions->end(); ++it) {
        std::string where = "region '" + it.key() + "'";
        if (!it->is_object()) continue;
        AtlasRegion r;
        r.name = it.key();
        // Each value must be a whole pixel count that fits an int; a float beyond that is refused
        // here rather than cast (which would be undefined).
        const double x = jr::number(*it, "x", 0, fileName, where), y = jr::number(*it, "y", 0, fileName, where);
        const double w = jr::number(*it, "w", 0, fileName, where), h = jr::number(*it, "h", 0, fileName, where);
        const int limit = 1 << 24;
        // Position may be 0 but size must be at least 1, so a region with "w" or "h" missing takes
        // 0 and is refused.
        if (!toIntChecked(x, 0, limit, r.x) || !toIntChecked(y, 0, limit, r.y) || !toIntChecked(w, 1, limit, r.w) ||
            !toIntChecked(h, 1, limit, r.h)) {
            log(LogLevel::Warning, logtag::kSkeleton, "%s: %s has a bad rectangle; left out", fileName.c_str(),
                where.c_str());
            continue;
        }
        atlas.regions_.push_back(r);
    }
    return atlas;
}

// The pointer refers into regions_, so it must not be kept across a loadPage that filters the list
// or an assignment to the atlas.
const AtlasRegion* TextureAtlas::findRegion(const std::string& name) const {
    for (const AtlasRegion& r : regions_)
        if (r.name == name) return &r;
    return nullptr;
}

// A repeated call after success returns at once, without filtering again. On failure the regions
// stay as parsed and a later call may try again.
bool TextureAtlas::loadPage(const std::string& atlasDir) {
    if (texture_) return true;
    if (page_.empty()) {
        log(LogLevel::Warning, logtag::kSkeleton, "%s: no page picture named", file_.c_str());
        return false;
    }
    FileUtils& files = FileUtils::getInstance();
    // Plain concatenation, so atlasDir must end with a slash: "ui/" and "hero.png" give
    // "ui/hero.png".
    std::string beside = atlasDir + page_;
    std::string path = !atlasDir.empty() && files.isFileExist(beside) ? beside : page_;
    texture_ = TextureCache::getInstance().addImage(path);
    if (!texture_) {
        log(LogLevel::Warning, logtag::kSkeleton, "%s: page picture '%s' not found", file_.c_str(), page_.c_str());
        return false;
    }
    texture_->retain();
    leaveOutRegionsOffPage();
    return true;
}

// Compacts the list in place, keeping the order of the regions that fit. Needs texture_ set, for
// the page size. On a page 64 wide, x 32 with w 32 ends at 64 and stays; x 33 with w 32 ends at 65
// and is dropped.
void TextureAtlas::leaveOutRegionsOffPage() {
    const int width = texture_->getPixelsWide(), height = texture_->getPixelsHigh();
    size_t kept = 0, off = 0;
    std::string first;
    for (const AtlasRegion& r : regions_) {
        // Each term is at most 2^24 (the reader's bound), so the sums cannot overflow.
        if (r.x + r.w <= width && r.y + r.h <= height) {
            // kept is at most the index being read, so this overwrites only entries already
            // examined.
            regions_[kept++] = r;
            continue;
        }
        // Only the first dropped region is described, as text copied now, because its entry may be
        // overwritten or cut off before the log line.
        if (off++ == 0)
            first = "'" + r.name + "' (" + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                    std::to_string(r.w) + "x" + std::to_string(r.h) + ")";
    }
    regions_.resize(kept);
    if (off > 0)
        log(LogLevel::Warning, logtag::kSkeleton, "%s: %zu region(s) outside the %dx%d page '%s' left out, the first %s",
            file_.c_str(), off, width, height, page_.c_str(), first.c_str());
}

}  // namespace qe
