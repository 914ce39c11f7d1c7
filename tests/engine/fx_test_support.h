#pragma once
// The effect nodes' fixture: the gfx fixture's offscreen view (one point is one pixel, 200x200)
// driven by the real director with a running scene, so nodes schedule their own updates, plus
// helpers that count lit pixels in and around a rectangle of the last frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/nodes/ParticleSystem.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "gfx_test_support.h"

namespace fxtest {

constexpr float kDt = 1.0f / 60;

struct Ink {
    int inside = 0, outside = 0;
};

class FxTest : public gfxtest::GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        if (IsSkipped()) return;
        qe::ParticleSystem::seedRandom(7);
        director = qe::Director::getInstance();
        director->setOpenGLView(view);
        scene = qe::Scene::create();
        director->runWithScene(scene);
        director->mainLoop(kDt);  // the scene enters
    }
    // Runs n frames of update and draw, and keeps the last frame's pixels.
    void frames(int n) {
        for (int i = 0; i < n; ++i) director->mainLoop(kDt);
        int w = 0, h = 0;
        ASSERT_TRUE(view->readFrame(frame, w, h));
    }
    static bool lit(gfxtest::Px p, int threshold) { return std::max({p.r, p.g, p.b}) > threshold; }
    // Lit pixels inside r (in points, which are pixels here) and everywhere else.
    Ink inkAround(const qe::Rect& r, int threshold = 24) const {
        Ink ink;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (!lit(px(x, y), threshold)) continue;
                if (r.containsPoint(qe::Vec2(x + 0.5f, y + 0.5f)))
                    ++ink.inside;
                else
                    ++ink.outside;
            }
        return ink;
    }

    qe::Director* director = nullptr;
    qe::Scene* scene = nullptr;
};

}  // namespace fxtest
