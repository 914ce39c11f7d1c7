// The skeleton node without GL: loading through the cache, missing files, and being advanced by the
// director's scheduler like any node.
#include <gtest/gtest.h>

#include "engine/gfx/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "skeleton/SkeletonAnimation.h"
#include "skeleton/SkeletonState.h"
#include "skeleton_test_support.h"

using qe::SkeletonAnimation;
using qe::SkeletonCache;

namespace {

// Sixty of these steps make one second, so a turn of 90 degrees in 1 s moves 1.5 degrees per step.
constexpr float kDt = 1.0f / 60;

// The director, the autorelease pool and the caches are shared by the whole program, so every test
// has to start and end with them reset.
class SkeletonNodeTest : public ::testing::Test {
protected:
    // This also empties the skeleton cache, so the parse counts start from zero.
    void SetUp() override { sktest::useTestData(); }
    void TearDown() override {
        // The director lets go of the running scene first, then the pool releases the nodes the
        // test made, and the cached data goes last, when no node needs it.
        qe::Director::destroyInstance();
        qe::AutoreleasePool::instance().drain();
        SkeletonCache::getInstance().clear();
    }
    // The caller does not own the result: a test that takes it out of its parent has to retain it
    // first.
    static SkeletonAnimation* arm(const char* atlas = "skeleton_arm.atlas") {
        return SkeletonAnimation::createWithFile("skeleton_arm.json", atlas, 1.0f);
    }
    // The bone is read without a null check, so this is only for skeletons loaded from the arm
    // fixture. The angle is relative to the parent bone, in degrees.
    static float armRotation(const SkeletonAnimation* s) { return s->state().findBone("arm")->rotation; }
};

}  // namespace

TEST_F(SkeletonNodeTest, SecondSkeletonReusesTheCachedDataAtlasAndTexture) {
    SkeletonCache& cache = SkeletonCache::getInstance();
    SkeletonAnimation* first = arm();
    EXPECT_EQ(cache.skeletonParseCount(), 1);
    EXPECT_EQ(cache.atlasParseCount(), 1);
    std::shared_ptr<const qe::TextureAtlas> atlas = cache.atlas("skeleton_arm.atlas");
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->texture(), nullptr) << "the page is loaded with the atlas";
    // Equal pointers show that the atlas uses the texture cache's own object, not a second copy of
    // the page.
    EXPECT_EQ(atlas->texture(), qe::TextureCache::getInstance().getTextureForKey("skeleton_arm.png"));
    EXPECT_EQ(atlas->texture()->getPixelsWide(), 20);

    SkeletonAnimation* second = arm();
    EXPECT_EQ(cache.skeletonParseCount(), 1);
    EXPECT_EQ(cache.atlasParseCount(), 1);
    // The addresses are compared, not the contents: both nodes must refer to one data object.
    EXPECT_EQ(&first->state().data(), &second->state().data());

    // Clearing also resets the counts; otherwise the totals below would be 2.
    cache.clear();
    arm();
    EXPECT_EQ(cache.skeletonParseCount(), 1) << "after clear() the files are read again";
    EXPECT_EQ(cache.atlasParseCount(), 1);
}

TEST_F(SkeletonNodeTest, SkeletonsShareDataButNotTheirPose) {
    SkeletonAnimation* a = arm();
    SkeletonAnimation* b = arm();
    a->setAnimation(0, "turn_linear", false);
    a->update(0.5f);
    // Both nodes get the same time, so only the animation set on the first can make their poses
    // differ.
    b->update(0.5f);
    EXPECT_NEAR(armRotation(a), 45.0f, 1e-3f);
    EXPECT_FLOAT_EQ(armRotation(b), 0.0f);
    EXPECT_EQ(a->getCurrentAnimation(), "turn_linear");
    EXPECT_EQ(b->getCurrentAnimation(), "");
}

TEST_F(SkeletonNodeTest, UnknownSkeletonFileGivesAnEmptySkeletonThatRefusesNames) {
    sktest::LogCapture log;
    SkeletonAnimation* s = SkeletonAnimation::createWithFile("no_such_skeleton.json", "skeleton_arm.atlas", 1.0f);
    // A missing file still gives a usable node, so callers need no null check.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(log.countContaining("WARNING: SKELETON:", "no_such_skeleton.json"), 1);
    EXPECT_TRUE(s->state().bones().empty());
    EXPECT_FALSE(s->setAnimation(0, "fly", true));
    EXPECT_FALSE(s->setSkin("blue"));
    s->update(kDt);
    EXPECT_EQ(s->getCurrentAnimation(), "");
    // The count covers files that were parsed; a failed read does not raise it.
    EXPECT_EQ(SkeletonCache::getInstance().skeletonParseCount(), 0);
}

TEST_F(SkeletonNodeTest, MissingAtlasOrRegionsLeaveThePoseWorking) {
    sktest::LogCapture log;
    SkeletonAnimation* noAtlas = arm("no_such.atlas");
    EXPECT_EQ(log.countContaining("WARNING: SKELETON:", "no_such.atlas"), 1);
    // The atlas matters only for drawing, so bones and animations work without it.
    EXPECT_TRUE(noAtlas->setAnimation(0, "turn_linear", false));
    noAtlas->update(1.0f);
    EXPECT_NEAR(armRotation(noAtlas), 90.0f, 1e-3f);

    arm("skeleton_arm_partial.atlas");
    // The second skeleton comes from the cache and must not repeat the warnings of the first.
    arm("skeleton_arm_partial.atlas");
    // Three attachments of the fixture have no region there: each is reported once, not per skeleton.
    EXPECT_EQ(log.countContaining("WARNING: SKELETON: skeleton_arm.json: region", "skeleton_arm_partial.atlas"), 3);
    EXPECT_EQ(log.countContaining("region 'star'"), 1);
    EXPECT_EQ(log.countContaining("WARNING: SKELETON:", "skeleton_missing_page.png"), 1);
}

TEST_F(SkeletonNodeTest, RunningSceneAdvancesTheSkeletonOncePerFrame) {
    qe::Director* director = qe::Director::getInstance();
    qe::Scene* scene = qe::Scene::create();
    SkeletonAnimation* s = arm();
    scene->addChild(s);
    director->runWithScene(scene);
    // The animation is started only after this frame, so the frame's time does not count towards
    // the angles below.
    director->mainLoop(kDt);  // the scene enters
    ASSERT_TRUE(s->isRunning());
    // Each phase restarts the 1 s, 0-to-90-degree turn, so 1.5 degrees is one frame of 1/60 s.
    s->setAnimation(0, "turn_linear", false);
    for (int i = 0; i < 30; ++i) director->mainLoop(kDt);
    // The tolerance leaves room for float rounding over 30 steps, yet is far below the 1.5 degrees
    // that one missed or extra frame would cause.
    EXPECT_NEAR(armRotation(s), 45.0f, 0.01f);

    // Leaving and entering again must not schedule a second update.
    s->retain();
    s->removeFromParentAndCleanup(false);
    s->setAnimation(0, "turn_linear", false);
    director->mainLoop(kDt);
    EXPECT_FLOAT_EQ(armRotation(s), 0.0f) << "off the stage nothing advances it";
    scene->addChild(s);
    // The scene holds the node again by now, so the extra reference can go. Released before
    // addChild, the node might not have lived on.
    s->release();
    for (int i = 0; i < 10; ++i) director->mainLoop(kDt);
    // Ten frames of 1.5 degrees make 15; a second scheduled update would make it 30.
    EXPECT_NEAR(armRotation(s), 15.0f, 0.01f);

    s->setTimeScale(3.0f);
    EXPECT_FLOAT_EQ(s->getTimeScale(), 3.0f);
    s->setAnimation(0, "turn_linear", false);
    // Ten frames at three times the speed cover 0.5 s, half of the turn.
    for (int i = 0; i < 10; ++i) director->mainLoop(kDt);
    EXPECT_NEAR(armRotation(s), 45.0f, 0.01f);
}
