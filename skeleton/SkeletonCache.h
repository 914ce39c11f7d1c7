#pragma once
// Skeleton files and atlases loaded once per file name and shared by every skeleton made from them,
// so that building one skeleton brings its data, atlas and page texture into memory for later ones.
#include <map>
#include <memory>
#include <string>

#include "skeleton/SkeletonData.h"
#include "skeleton/TextureAtlas.h"

namespace qe {

class SkeletonCache {
public:
    static SkeletonCache& getInstance();

    // The skeleton read from the file (through the search paths), or nullptr (logged) when the file
    // is missing. Malformed text gives an empty skeleton, cached like any other.
    std::shared_ptr<const SkeletonData> skeleton(const std::string& file);
    // The atlas with its page texture loaded, or nullptr (logged) when the file is missing.
    std::shared_ptr<const TextureAtlas> atlas(const std::string& file);

    // For each attachment of the skeleton, the index of its region in the atlas, or -1. Built once per
    // (skeleton, atlas) pair, which logs each missing region once.
    std::shared_ptr<const std::vector<int>> regionTable(const std::string& skeletonFile, const SkeletonData& data,
                                                        const std::string& atlasFile, const TextureAtlas& atlas);

    // Files parsed since the last clear(): a second request for a cached file adds nothing.
    int skeletonParseCount() const { return skeletonParses_; }
    int atlasParseCount() const { return atlasParses_; }

    // Forgets everything (skeletons already built keep what they hold). For tests and memory warnings.
    void clear();

private:
    SkeletonCache() = default;
    std::map<std::string, std::shared_ptr<const SkeletonData>> skeletons_;
    std::map<std::string, std::shared_ptr<const TextureAtlas>> atlases_;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const std::vector<int>>> regionTables_;
    int skeletonParses_ = 0;
    int atlasParses_ = 0;
};

}  // namespace qe
