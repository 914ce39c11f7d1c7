/*
 * Reads skeleton and atlas files, parses them on first request and hands out shared pointers to
 * the results afterwards. Both lookups go through readText, which finds the full path and loads
 * the text; the atlas also uses that path to find its page picture. regionTable then joins the two
 * by matching region names, giving indices that hold only for that pair's attachment and region
 * order. All maps are filled on demand and emptied together by clear().
 */
#include "skeleton/SkeletonCache.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "skeleton/SkeletonJson.h"

namespace qe {

namespace {

// Keeps the trailing slash so that a file name can be appended directly: "a/b/c.json" gives
// "a/b/", and "c.json" gives "".
std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file's text and full path; false when it cannot be read or is larger than limit bytes.
bool readText(const std::string& file, uint64_t limit, std::string& fullPath, std::string& text) {
    FileUtils& files = FileUtils::getInstance();
    fullPath = file.empty() ? std::string() : files.fullPathForFilename(file);
    if (!fullPath.empty()) {
        text = files.getStringFromFile(fullPath, limit);
        // An empty file counts as unreadable, because empty text is the only failure signal
        // checked here.
        if (!text.empty()) return true;
    }
    return false;
}

}  // namespace

SkeletonCache& SkeletonCache::getInstance() {
    // Never destroyed: at exit the GL context that page textures belong to may already be gone.
    static SkeletonCache* cache = new SkeletonCache();
    return *cache;
}

std::shared_ptr<const SkeletonData> SkeletonCache::skeleton(const std::string& file) {
    auto it = skeletons_.find(file);
    if (it != skeletons_.end()) return it->second;
    std::string path, text;
    if (!readText(file, readlimit::kSkeleton, path, text)) {
        // A failed read is not stored, so a later request tries the file again and logs again.
        log(LogLevel::Warning, logtag::kSkeleton, "cannot read skeleton file '%s'; empty skeleton", file.c_str());
        return nullptr;
    }
    ++skeletonParses_;
    auto data = std::make_shared<const SkeletonData>(parseSkeletonJson(text, file));
    skeletons_[file] = data;
    return data;
}

std::shared_ptr<const TextureAtlas> SkeletonCache::atlas(const std::string& file) {
    auto it = atlases_.find(file);
    if (it != atlases_.end()) return it->second;
    std::string path, text;
    if (!readText(file, readlimit::kAtlas, path, text)) {
        log(LogLevel::Warning, logtag::kSkeleton, "cannot read atlas file '%s'; its skeletons draw nothing", file.c_str());
        return nullptr;
    }
    ++atlasParses_;
    auto atlas = std::make_shared<TextureAtlas>(TextureAtlas::fromJson(text, file));
    // Must run before the atlas is shared: loading the page can drop regions and shift the indices
    // that regionTable records. The result is not checked, so an atlas without a picture is cached
    // too.
    atlas->loadPage(directoryOf(path));
    atlases_[file] = atlas;
    return atlas;
}

std::shared_ptr<const std::vector<int>> SkeletonCache::regionTable(const std::string& skeletonFile,
                                                                  const SkeletonData& data,
                                                                  const std::string& atlasFile,
                                                                  const TextureAtlas& atlas) {
    // The key is the two file names alone; on a hit, data and atlas are not looked at.
    auto key = std::make_pair(skeletonFile, atlasFile);
    auto it = regionTables_.find(key);
    if (it != regionTables_.end()) return it->second;
    auto table = std::make_shared<std::vector<int>>(data.attachments.size(), -1);
    const std::vector<AtlasRegion>& regions = atlas.regions();
    for (size_t i = 0; i < data.attachments.size(); ++i) {
        const std::string& name = data.attachments[i].region;
        // The test on the table entry ends the search at the first region with a matching name.
        for (size_t r = 0; r < regions.size() && (*table)[i] < 0; ++r)
            if (regions[r].name == name) (*table)[i] = static_cast<int>(r);
        if ((*table)[i] < 0)
            log(LogLevel::Warning, logtag::kSkeleton, "%s: region '%s' not in atlas '%s'; attachment '%s' draws nothing",
                skeletonFile.c_str(), name.c_str(), atlasFile.c_str(), data.attachments[i].name.c_str());
    }
    regionTables_[key] = table;
    return table;
}

void SkeletonCache::clear() {
    regionTables_.clear();
    skeletons_.clear();
    atlases_.clear();
    skeletonParses_ = 0;
    atlasParses_ = 0;
}

}  // namespace qe
