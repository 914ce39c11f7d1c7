#pragma once
// A running scene on the real director with a view that has no renderer, driven by fixed frames.
#include <gtest/gtest.h>

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"

namespace actiontest {

constexpr float kDt = 1.0f / 60;

class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director = qe::Director::getInstance();
        view = new qe::View("null");
        director->setOpenGLView(view);
        view->release();
        scene = qe::Scene::create();
        director->runWithScene(scene);
        node = qe::Node::create();
        scene->addChild(node);
    }
    void TearDown() override { qe::Director::destroyInstance(); }

public:
    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) director->mainLoop(dt);
    }

    qe::Director* director = nullptr;
    qe::View* view = nullptr;
    qe::Scene* scene = nullptr;
    qe::Node* node = nullptr;  // in the running scene
};

}  // namespace actiontest
