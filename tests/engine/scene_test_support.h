#pragma once
// Shared pieces of the scene-layer tests: a node that records what happens to it, a view that records
// what it is asked to draw, and a fixture that gives every test a fresh director with a null view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/platform/NullView.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace scenetest {

constexpr float kDt = 1.0f / 60;

using Journal = std::vector<std::string>;

// Records lifecycle calls, updates and draws as "name:event". Overrides call the base first, as game
// code does, except that entering is recorded before the base recurses so the order shows parent first.
class RecNode : public qe::Node {
public:
    static RecNode* create(const std::string& name, Journal* journal, bool* destroyed = nullptr) {
        auto* n = new RecNode();
        n->setName(name);
        n->journal_ = journal;
        n->destroyed_ = destroyed;
        n->autorelease();
        return n;
    }
    ~RecNode() override {
        if (destroyed_) *destroyed_ = true;
    }
    void onEnter() override {
        note("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("didFinish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Node::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }
    void update(float dt) override {
        ++updates;
        note("update");
        if (onUpdate) onUpdate(dt);
    }
    void draw(qe::Renderer&, const qe::Affine& world) override {
        note("draw");
        lastWorld = world;
    }
    int updates = 0;
    qe::Affine lastWorld;
    std::function<void(float)> onUpdate;

private:
    void note(const char* what) {
        if (journal_) journal_->push_back(getName() + ":" + what);
    }
    Journal* journal_ = nullptr;
    bool* destroyed_ = nullptr;
};

// A scene that records like RecNode.
class RecScene : public qe::Scene {
public:
    static RecScene* create(const std::string& name, Journal* journal, bool* destroyed = nullptr) {
        auto* s = new RecScene();
        s->init();
        s->setName(name);
        s->journal_ = journal;
        s->destroyed_ = destroyed;
        s->autorelease();
        return s;
    }
    ~RecScene() override {
        if (destroyed_) *destroyed_ = true;
    }
    void onEnter() override {
        note("enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("didFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Scene::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Scene::cleanup();
    }
    void update(float) override {
        ++updates;
        note("update");
    }
    int updates = 0;

private:
    void note(const char* what) {
        if (journal_) journal_->push_back(getName() + ":" + what);
    }
    Journal* journal_ = nullptr;
    bool* destroyed_ = nullptr;
};

// An interval action that only counts its steps and notes them.
class CountingAction : public qe::ActionInterval {
public:
    static CountingAction* create(float duration, Journal* journal = nullptr, int* steps = nullptr) {
        auto* a = new CountingAction();
        a->initWithDuration(duration);
        a->journal_ = journal;
        a->steps_ = steps;
        a->autorelease();
        return a;
    }
    CountingAction* clone() const override { return create(duration_, journal_, steps_); }
    void update(float) override {
        if (steps_) ++*steps_;
        if (journal_) journal_->push_back("action");
    }

private:
    Journal* journal_ = nullptr;
    int* steps_ = nullptr;
};

// A view without GL that notes the root it is asked to draw.
class RecordingView : public qe::View {
public:
    explicit RecordingView(Journal* journal) : View("test"), journal_(journal) {}
    void drawScene(qe::Node* root) override {
        if (journal_) journal_->push_back("draw:" + root->getName());
        lastRoot = root;
    }
    qe::Node* lastRoot = nullptr;

private:
    Journal* journal_;
};

// Every test starts and ends with no director, so nothing leaks from one case into the next.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        qe::Director::destroyInstance();
        director = qe::Director::getInstance();
        director->setOpenGLView(qe::NullView::create("test", 2272, 1536));
    }
    void TearDown() override { qe::Director::destroyInstance(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) director->mainLoop(kDt);
    }
    qe::Director* director = nullptr;
    // Outlives the scenes that note into it: they are torn down after the test body.
    Journal journal;
};

}  // namespace scenetest
