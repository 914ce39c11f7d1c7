// The UI tree of a scene: which nodes it lists and as what, their rectangles in design points, what a
// scroll view clips, whether each lies inside the visible rectangle, and the JSON around them.
#include <gtest/gtest.h>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTree.h"

namespace {

using qe::Rect;
using qe::Vec2;
using qe::ui::UiNode;
using qe::ui::UiTree;

// A node that tells the tree about itself, as a game object does.
class Marker : public qe::Node, public qe::ui::UiTreeSource {
public:
    // The node goes to the autorelease pool, so a caller must retain it or add it to a parent to
    // keep it.
    static Marker* create() {
        auto* m = new Marker;
        m->init();
        m->autorelease();
        return m;
    }
    // The position is used as the rectangle's lower-left corner without conversion to world space,
    // so it is right only while the marker's parents are untransformed.
    void describeUi(UiTree& tree) const override {
        tree.add({"marker", "pillow", "", Rect(getPosition(), qe::Size(10, 10)), true, false});
        // A section becomes a top-level key of the JSON, read back below as j["arena"]["line"].
        tree.setSection("arena", {{"line", 1.5}});
    }
};

class UiTreeTest : public ::testing::Test {
protected:
    // The old director goes first, so the scale factor is set on a new one. The resource root must
    // point at the test data before the sheet is loaded by its bare name. At scale factor 1 one
    // picture pixel is one point, which the expected rectangles rely on.
    void SetUp() override {
        qe::Director::destroyInstance();
        qe::setLogLevel(qe::LogLevel::Error);
        savedRoot = qe::FileUtils::getInstance().getResourceRoot();
        qe::FileUtils::getInstance().setResourceRoot(QM_TEST_DATA);
        qe::Director::getInstance()->setContentScaleFactor(1.0f);
        qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist");
        scene = qe::Scene::create();
        // This reference keeps the scene alive for the whole test, and TearDown gives it back
        // before the director is destroyed.
        scene->retain();
    }
    void TearDown() override {
        scene->release();
        qe::Director::destroyInstance();
        qe::FileUtils::getInstance().setResourceRoot(savedRoot);
        qe::setLogLevel(qe::LogLevel::Info);
    }
    qe::ui::Button* button(const char* name, Vec2 at, float scale) {
        auto* b = qe::ui::Button::create("gfx_red.png");
        b->setName(name);
        b->setPosition(at);
        b->setScale(scale);
        return b;
    }
    // Returns the first node of that name, so names must be unique within a test, or null when the
    // tree does not list it. The pointer refers into the tree's list, so the tree must outlive it.
    const UiNode* find(const UiTree& t, const std::string& name) {
        for (const UiNode& n : t.nodes())
            if (n.name == name) return &n;
        return nullptr;
    }
    qe::Scene* scene = nullptr;
    std::string savedRoot;
};

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3);
    EXPECT_NEAR(r.origin.y, y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

TEST_F(UiTreeTest, ListsButtonsTextsLabelsAndScrollViewsWithWorldRectsAndClipping) {
    // A 4x4 picture at scale 10 is 40 points square, centred on its position.
    qe::Node* parent = qe::Node::create();
    parent->setPosition(100, 0);
    scene->addChild(parent);
    // The parent's (100, 0) plus (100, 100) puts the centre at (200, 100). Taking off half of 40
    // gives the corner (180, 80) expected below.
    parent->addChild(button("play", Vec2(100, 100), 10));
    // Centred on the origin, it spans -20 to 20 on both axes and so crosses the visible
    // rectangle's corner.
    auto* off = button("off", Vec2(0, 0), 10);
    off->setEnabled(false);
    scene->addChild(off);
    auto* hidden = button("hidden", Vec2(500, 500), 10);
    hidden->setVisible(false);
    scene->addChild(hidden);
    // The button below is itself visible, so only the check of its ancestors can keep it out of
    // the tree.
    qe::Node* hiddenParent = qe::Node::create();
    hiddenParent->setVisible(false);
    hiddenParent->addChild(button("underHidden", Vec2(500, 500), 10));
    scene->addChild(hiddenParent);
    auto* text = qe::ui::Text::create("57", "missing.ttf", 40);
    text->setName("balance");
    scene->addChild(text);
    auto* titled = button("titled", Vec2(700, 700), 10);
    titled->setTitleText("BUY");
    scene->addChild(titled);

    // A 100 x 100 viewport at (1000, 1000): one button inside, one half out, one out of sight.
    auto* scroll = qe::ui::ScrollView::create();
    scroll->setName("list");
    scroll->setPosition(1000, 1000);
    scroll->setContentSize(qe::Size(100, 100));
    scroll->setInnerContainerSize(qe::Size(100, 400));
    // At the bottom the 400 point container's lower-left corner meets the viewport's, so a child
    // at (50, 50) has its centre at (1050, 1050) in the world.
    scroll->jumpToBottom();
    scroll->getInnerContainer()->addChild(button("seen", Vec2(50, 50), 10));
    scroll->getInnerContainer()->addChild(button("half", Vec2(50, 100), 10));
    scroll->getInnerContainer()->addChild(button("gone", Vec2(50, 300), 10));
    scene->addChild(scroll);
    scene->addChild(Marker::create());

    UiTree t = UiTree::capture(scene, Rect(0, 0, 2272, 1536));
    const UiNode* play = find(t, "play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->kind, "button");
    expectRect(play->rect, 180, 80, 40, 40);
    EXPECT_TRUE(play->enabled);
    EXPECT_TRUE(t.inside(play->rect));

    const UiNode* disabled = find(t, "off");
    ASSERT_NE(disabled, nullptr);
    EXPECT_FALSE(disabled->enabled);
    EXPECT_FALSE(t.inside(disabled->rect)) << "it hangs over the bottom-left corner";
    EXPECT_EQ(find(t, "hidden"), nullptr);
    EXPECT_EQ(find(t, "underHidden"), nullptr);

    const UiNode* balance = find(t, "balance");
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->kind, "text");
    EXPECT_EQ(balance->text, "57");
    const UiNode* buy = find(t, "titled");
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->text, "BUY");
    // The scene has no label of its own, so a node of this kind could only come from inside a text
    // or a button.
    for (const UiNode& n : t.nodes()) EXPECT_NE(n.kind, "label") << "labels inside widgets are theirs";

    const UiNode* list = find(t, "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, "scroll");
    expectRect(list->rect, 1000, 1000, 100, 100);
    const UiNode* seen = find(t, "seen");
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(seen->clipped);
    expectRect(seen->rect, 1030, 1030, 40, 40);
    const UiNode* half = find(t, "half");
    ASSERT_NE(half, nullptr);
    EXPECT_TRUE(half->clipped);
    // Its full height is 1080 to 1120, but the viewport ends at 1100, so the listed rectangle is
    // the 20 points left after the cut.
    expectRect(half->rect, 1030, 1080, 40, 20);
    // Centred at y = 1300, it starts at 1280, above the viewport's top of 1100. Nothing of it is
    // left, so it is dropped rather than listed as clipped.
    EXPECT_EQ(find(t, "gone"), nullptr);

    const UiNode* marker = find(t, "marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->kind, "pillow");
}

TEST_F(UiTreeTest, JsonCarriesFrameSceneScreenVisibleNodesAndSections) {
    auto* label = qe::Label::createWithTTF("1420", "missing.ttf", 40);
    label->setName("best");
    label->setPosition(-300, 10);
    scene->addChild(label);
    scene->addChild(Marker::create());
    auto* empty = qe::Label::createWithTTF("", "missing.ttf", 40);
    scene->addChild(empty);

    // A screen wider than the design area: 2731 - 2272 = 459 extra points, half of them on each
    // side, so the left edge is at -229.5.
    UiTree t = UiTree::capture(scene, Rect(-229.5f, 0, 2731, 1536));
    nlohmann::json j = t.toJson(42, "MenuScene", qe::Size(1920, 1080));
    EXPECT_EQ(j["frame"], 42);
    EXPECT_EQ(j["scene"], "MenuScene");
    EXPECT_EQ(j["screen"], nlohmann::json({1920, 1080}));
    EXPECT_EQ(j["visible"], nlohmann::json({-229.5, 0.0, 2731.0, 1536.0}));
    // This must stop the test on failure, as the checks below index both nodes, in the order they
    // were added to the scene.
    ASSERT_EQ(j["nodes"].size(), 2u) << "an empty label shows nothing";
    const nlohmann::json& best = j["nodes"][0];
    EXPECT_EQ(best["name"], "best");
    EXPECT_EQ(best["kind"], "label");
    EXPECT_EQ(best["text"], "1420");
    EXPECT_EQ(best["inside"], false) << "the label reaches past the visible left edge";
    EXPECT_EQ(best["clipped"], false);
    EXPECT_EQ(best["rect"].size(), 4u);
    // The marker stays at (0, 0) and is 10 points square, well inside the visible rectangle.
    EXPECT_EQ(j["nodes"][1]["inside"], true);
    EXPECT_EQ(j["arena"]["line"], 1.5);
}

}  // namespace
