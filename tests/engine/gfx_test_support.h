#pragma once
// A fixture with a real offscreen GL ES view whose design area equals its frame (one point is one
// pixel at content scale 1), plus pixel read-back and log capture. Tests skip, saying why, only when
// this machine cannot make a GL context at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/OffscreenGLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace gfxtest {

struct Px {
    int r, g, b, a;
};

inline ::testing::AssertionResult near(Px got, Px want, int tolerance = 3) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << "," << got.a
                                         << ") want (" << want.r << "," << want.g << "," << want.b << ","
                                         << want.a << ")";
}

// Two read-back frames that should look the same where texture coordinates mapped on to a page may
// round a filtered sample the other way: at most 1 level apart in any channel, on under 1 % of them.
inline ::testing::AssertionResult looksAlike(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "frames of " << got.size() << " and " << want.size() << " bytes";
    size_t differ = 0;
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        int d = std::abs(int(got[i]) - int(want[i]));
        worst = std::max(worst, d);
        differ += d != 0;
    }
    if (worst <= 1 && differ < got.size() / 100) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " of " << got.size() << " channels differ, by up to " << worst;
}

constexpr Px kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};

// Straight RGBA, top row first, from a list of pixels given bottom row first (y up, like points).
inline std::vector<uint8_t> image(int w, int h, const std::vector<Px>& bottomUp) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Px& p = bottomUp[size_t(y) * size_t(w) + size_t(x)];
            uint8_t* d = &out[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
            d[0] = uint8_t(p.r); d[1] = uint8_t(p.g); d[2] = uint8_t(p.b); d[3] = uint8_t(p.a);
        }
    return out;
}

class GfxTest : public ::testing::Test {
protected:
    static constexpr int kW = 200, kH = 200;

    void SetUp() override {
        qe::Director::getInstance()->setContentScaleFactor(1.0f);
        qe::FileUtils::getInstance().setResourceRoot(QM_TEST_DATA);
        qe::setLogSink([this](qe::LogLevel level, const std::string& line) {
            if (level >= qe::LogLevel::Warning) warnings.push_back(line);
        });
        view = qe::OffscreenGLView::create("gfx-test", kW, kH);
        if (!view) GTEST_SKIP() << "no offscreen GL ES 2 context can be made on this machine (see the log)";
        view->setDesignResolutionSize(kW, kH, qe::ResolutionPolicy::NoBorder);
        root = qe::Node::create();
        root->retain();
    }

    void TearDown() override {
        if (root) root->release();
        root = nullptr;
        qe::SpriteFrameCache::getInstance().removeSpriteFrames();
        // A page made here would otherwise hold the sheets of the tests after it in the same process.
        qe::SpriteFrameCache::getInstance().forgetPagePlacements();
        qe::TextureCache::getInstance().removeAllTextures();
        qe::AutoreleasePool::instance().drain();
        if (view) view->release();
        view = nullptr;
        qe::Director::destroyInstance();
        qe::setLogSink(nullptr);
    }

    // A texture from pixels given bottom row first, with nearest filtering so edges stay sharp.
    qe::Texture* texture(int w, int h, const std::vector<Px>& bottomUp) {
        qe::Texture* t = qe::Texture::createWithRGBA(image(w, h, bottomUp).data(), w, h);
        t->setLinear(false);
        return t;
    }
    // 2x2: top-left red, top-right green, bottom-left blue, bottom-right white.
    qe::Texture* quadrants() { return texture(2, 2, {kBlue, kWhite, kRed, kGreen}); }

    // Draws root into the frame and keeps the pixels for px().
    void draw() {
        view->drawScene(root);
        int w = 0, h = 0;
        ASSERT_TRUE(view->readFrame(frame, w, h));
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
    }
    // The pixel at frame position (x, y), y up from the bottom row.
    Px px(int x, int y) const {
        const uint8_t* p = &frame[(size_t(kH - 1 - y) * kW + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    size_t warningsContaining(const std::string& word) const {
        size_t n = 0;
        for (const auto& w : warnings) n += w.find(word) != std::string::npos;
        return n;
    }

    qe::OffscreenGLView* view = nullptr;
    qe::Node* root = nullptr;
    std::vector<uint8_t> frame;
    std::vector<std::string> warnings;
};

}  // namespace gfxtest
