// The skeletons the game ships, read by this runtime: every one loads at every tier without a single
// warning, so the asset generator and the loader agree on the format.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/FileUtils.h"
#include "skeleton/SkeletonAnimation.h"
#include "skeleton/SkeletonState.h"
#include "skeleton_test_support.h"

namespace {

// Loads each skeleton found in the resource folder once per tier and expects bones, animations
// with a positive duration and an empty log. The names come from the JSON files on disk, so a new
// skeleton is covered without editing the test. The error code keeps a missing folder from
// throwing; the list is then empty and the test skips.
std::vector<std::string> shippedSkeletons() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QM_RESOURCES) + "/spine", ec))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    return names;
}

}  // namespace

TEST(SkeletonAssets, EveryShippedSkeletonLoadsAtEveryTierWithoutWarnings) {
    std::vector<std::string> names = shippedSkeletons();
    if (names.empty()) GTEST_SKIP() << "no skeletons under " << QM_RESOURCES << "/spine yet";
    for (const char* tier : {"HDR", "HD", "SD"}) {
        qe::FileUtils& files = qe::FileUtils::getInstance();
        files.clearSearchPaths();
        files.setResourceRoot(std::string(QM_RESOURCES) + "/");
        files.addSearchPath(tier);
        files.addSearchPath(std::string(tier) + "/atlas");
        files.addSearchPath("spine");
        // Emptied for each tier so that data cached under the previous search paths is not reused.
        qe::SkeletonCache::getInstance().clear();
        for (const std::string& name : names) {
            // A new capture per skeleton ties any logged line to the name and tier in the failure
            // message.
            sktest::LogCapture log;
            qe::SkeletonAnimation* s =
                qe::SkeletonAnimation::createWithFile(name + ".json", name + tier + ".atlas", 1.0f);
            EXPECT_FALSE(s->state().bones().empty()) << name << " " << tier;
            EXPECT_TRUE(log.lines.empty()) << name << " " << tier << ": " << log.lines.front();
            for (const qe::AnimationClip& a : s->state().data().animations) EXPECT_GT(a.duration, 0) << name << " " << a.name;
        }
    }
    // Drained first, so pooled animations are let go before the cache is emptied.
    qe::AutoreleasePool::instance().drain();
    qe::SkeletonCache::getInstance().clear();
}
