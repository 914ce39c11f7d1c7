// The skeleton node drawn by the real renderer into an offscreen GL frame, pixels read back.
// The fixture's page holds 4x4-pixel regions: body red, body_green green, hand_fist blue.
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gfx/Texture.h"
#include "engine/platform/OffscreenGLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "skeleton/SkeletonAnimation.h"
#include "skeleton_test_support.h"

using qe::SkeletonAnimation;

namespace {

struct Px {
    int r, g, b;
};

constexpr Px kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0};
constexpr Px kHalfBlue{0, 0, 128};            // the hand slot is blue at alpha 0x80
constexpr Px kHalfBlueOverRed{127, 0, 128};  // the hand drawn after (over) the body

struct Probe {
    int x, y;
    Px want;
};

struct DrawCase {
    const char* name;
    std::function<void(SkeletonAnimation*)> setUp;
    std::vector<Probe> probes;
};

// The node sits at (20, 20). In the setup pose the 8x8-point body is centred on the arm bone 16
// points to the right (pixels 32..39), the hand (4x4 points, bone scale 2) 26 points to the right.
const DrawCase kCases[] = {
    {"setup", [](SkeletonAnimation*) {},
     {{33, 20, kRed}, {38, 23, kRed}, {30, 20, kBlack}, {41, 20, kBlack}, {46, 20, kHalfBlue}, {20, 20, kBlack}}},
    {"armTurned", [](SkeletonAnimation* s) { s->setAnimation(0, "turn_linear", false); s->update(1.0f); },
     // The arm turns about its own origin: the body spins in place and the hand swings up.
     {{36, 20, kRed}, {36, 30, kHalfBlue}, {46, 20, kBlack}}},
    {"greenSkin", [](SkeletonAnimation* s) { s->setSkin("green"); },
     {{35, 20, kGreen}, {46, 20, kHalfBlue}}},
    {"slotOrder", [](SkeletonAnimation* s) { s->setAnimation(0, "overlap", false); },
     {{33, 20, kRed}, {37, 20, kHalfBlueOverRed}, {40, 20, kHalfBlue}}},
    {"halfOpacity", [](SkeletonAnimation* s) { s->setOpacity(128); },
     {{35, 20, {128, 0, 0}}, {46, 20, {0, 0, 64}}}},
    {"nodeRotatedClockwise", [](SkeletonAnimation* s) { s->setRotation(90); },
     {{20, 4, kRed}, {36, 20, kBlack}}},
    {"hiddenSlot", [](SkeletonAnimation* s) { s->setAnimation(0, "wave", false); s->update(0.6f); },
     {{46, 20, kBlack}}},
};

bool near(Px got, Px want, int tolerance = 4) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class SkeletonDraw : public ::testing::TestWithParam<DrawCase> {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        sktest::useTestData();
        qe::Director::getInstance()->setContentScaleFactor(1.0f);
        view_ = qe::OffscreenGLView::create("skeleton-test", kSize, kSize);
        if (!view_) GTEST_SKIP() << "no offscreen GL ES 2 context can be made on this machine (see the log)";
        view_->setDesignResolutionSize(kSize, kSize, qe::ResolutionPolicy::NoBorder);
        root_ = qe::Node::create();
        root_->retain();
    }

    void TearDown() override {
        if (root_) root_->release();
        // Page textures belong to this context: let them go before it does.
        qe::SkeletonCache::getInstance().clear();
        qe::TextureCache::getInstance().removeAllTextures();
        qe::AutoreleasePool::instance().drain();
        if (view_) view_->release();
        qe::Director::destroyInstance();
    }

    Px px(int x, int y) const {
        const uint8_t* p = &frame_[(size_t(kSize - 1 - y) * kSize + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    void draw() {
        view_->drawScene(root_);
        int w = 0, h = 0;
        ASSERT_TRUE(view_->readFrame(frame_, w, h));
        ASSERT_EQ(w, kSize);
    }

    qe::OffscreenGLView* view_ = nullptr;
    qe::Node* root_ = nullptr;
    std::vector<uint8_t> frame_;
};

}  // namespace

TEST_P(SkeletonDraw, RegionsLandWhereTheirBonesAre) {
    const DrawCase& c = GetParam();
    SkeletonAnimation* s = SkeletonAnimation::createWithFile("skeleton_arm.json", "skeleton_arm.atlas", 1.0f);
    s->setPosition(20, 20);
    root_->addChild(s);
    c.setUp(s);
    draw();
    for (const Probe& p : c.probes) {
        Px got = px(p.x, p.y);
        EXPECT_TRUE(near(got, p.want)) << "at (" << p.x << ", " << p.y << ") got (" << got.r << ", " << got.g
                                       << ", " << got.b << ") want (" << p.want.r << ", " << p.want.g << ", "
                                       << p.want.b << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SkeletonDraw, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawCase>& c) { return c.param.name; });

TEST_F(SkeletonDraw, OneDrawCallForAWholeSkeletonAndNothingWithoutItsPage) {
    SkeletonAnimation* s = SkeletonAnimation::createWithFile("skeleton_arm.json", "skeleton_arm.atlas", 1.0f);
    s->setPosition(20, 20);
    root_->addChild(s);
    draw();
    EXPECT_EQ(view_->lastDrawCalls(), 1u) << "every slot shares the page, so the batch is never broken";

    root_->removeAllChildren();
    SkeletonAnimation* pageless =
        SkeletonAnimation::createWithFile("skeleton_arm.json", "skeleton_arm_partial.atlas", 1.0f);
    pageless->setPosition(20, 20);
    root_->addChild(pageless);
    draw();
    EXPECT_TRUE(near(px(35, 20), kBlack));
}
