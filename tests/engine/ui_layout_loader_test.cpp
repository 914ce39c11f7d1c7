// The UI layout loader: a file of every widget type with its keys and defaults, scroll view children
// placed in the container, the shipped shop layout, and bad files that log one line and build nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {

using qe::Vec2;
using qe::ui::Button;
using qe::ui::ScrollView;
using qe::ui::Text;

// Checks the layout loader by giving it JSON text or a file name and looking at the node tree it
// returns and the warnings it logs. SetUp starts each test with a new director, the test data as
// resource root and a log sink that collects warnings and errors; TearDown undoes these global
// settings. Good input is checked by finding widgets by name and casting them to their type, bad
// input by a null result and one exact log line. Tests clear warnings just before the load they
// judge, so earlier lines do not count.
class LayoutLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        qe::Director::destroyInstance();
        qe::FileUtils& files = qe::FileUtils::getInstance();
        // Kept so TearDown can put it back: the root is global and would otherwise carry over into
        // later tests.
        savedRoot = files.getResourceRoot();
        files.setResourceRoot(QM_TEST_DATA);
        qe::Director::getInstance()->setContentScaleFactor(1.0f);
        qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist");
        // Installed after the sheet is loaded, so lines from that load are not collected. The sink
        // holds this, so it must be taken out before the fixture goes away.
        qe::setLogSink([this](qe::LogLevel level, const std::string& line) {
            if (level >= qe::LogLevel::Warning) warnings.push_back(line);
        });
        warnings.clear();
    }
    // The sink goes first, so nothing logged during the rest of the teardown reaches this fixture.
    // The search paths are cleared for the sake of the shop test, which adds three.
    void TearDown() override {
        qe::setLogSink(nullptr);
        qe::FileUtils::getInstance().clearSearchPaths();
        qe::FileUtils::getInstance().setResourceRoot(savedRoot);
        qe::Director::destroyInstance();
    }
    std::vector<std::string> warnings;
    std::string savedRoot;
};

// Keys left out matter as much as those given: root has no tag, pic no anchor and plain no
// fontSize, and the test checks the defaults for them. Changing a value here means changing its
// expectation below.
const char* const kEveryWidget = R"({
  "type": "Node", "name": "root", "size": [2272, 1536],
  "children": [
    {"type": "Sprite", "name": "pic", "frame": "gfx_red.png", "position": [10, 20], "scale": [2, 3],
     "rotation": 45, "z": -1, "tag": 7},
    {"type": "Button", "name": "btn", "normal": "gfx_red.png", "disabled": "gfx_green.png",
     "enabled": false, "visible": false, "anchor": [0, 1],
     "children": [{"type": "Text", "name": "Text_1", "text": "hi", "font": "no-such-font.ttf",
                   "fontSize": 22, "color": [86, 63, 22]}]},
    {"type": "ScrollView", "name": "list", "position": [100, 50], "size": [300, 200],
     "innerSize": [300, 800], "direction": "horizontal",
     "children": [{"type": "Node", "name": "inside", "position": [5, 6]}]},
    {"type": "Text", "name": "plain", "text": "x", "font": "no-such-font.ttf"}
  ]})";

TEST_F(LayoutLoaderTest, BuildsEveryWidgetTypeWithItsKeysAndDefaults) {
    // The second argument is the name that log lines carry, as the bad.csb cases show; the text
    // itself comes from the string.
    qe::Node* root = qe::ui::loadLayoutFromString(kEveryWidget, "every.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getContentSize(), qe::Size(2272, 1536));
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(root->getTag(), -1);  // the engine's default when the file gives none

    auto* pic = dynamic_cast<qe::Sprite*>(root->getChildByName("pic"));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->getPosition(), Vec2(10, 20));
    EXPECT_EQ(pic->getScaleX(), 2);
    EXPECT_EQ(pic->getScaleY(), 3);
    EXPECT_EQ(pic->getRotation(), 45);
    EXPECT_EQ(pic->getLocalZOrder(), -1);
    EXPECT_EQ(pic->getTag(), 7);
    // With no anchor in the file a sprite is centred, while the plain node above and the scroll
    // view below start at (0, 0).
    EXPECT_EQ(pic->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The size is that of the frame, before the scale of 2 by 3.
    EXPECT_EQ(pic->getContentSize(), qe::Size(4, 4));

    auto* btn = dynamic_cast<Button*>(root->getChildByName("btn"));
    ASSERT_NE(btn, nullptr);
    EXPECT_FALSE(btn->isEnabled());
    EXPECT_FALSE(btn->isVisible());
    EXPECT_EQ(btn->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(btn->getNormalFrameName(), "gfx_red.png");
    EXPECT_EQ(btn->getShownFrameName(), "gfx_green.png");  // disabled
    auto* caption = dynamic_cast<Text*>(btn->getChildByName("Text_1"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), "hi");
    EXPECT_EQ(caption->getFontSize(), 22);
    // The file gives three numbers, and the alpha is filled in as 255.
    EXPECT_EQ(caption->getTextColor(), qe::Color4B(86, 63, 22, 255));

    auto* list = dynamic_cast<ScrollView*>(root->getChildByName("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getContentSize(), qe::Size(300, 200));
    EXPECT_EQ(list->getInnerContainerSize(), qe::Size(300, 800));
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::Horizontal);
    EXPECT_EQ(list->getAnchorPoint(), Vec2(0, 0));
    // A lookup on the scroll view itself must miss: the loader puts the children in the inner
    // container, where the next lines find them.
    EXPECT_EQ(list->getChildByName("inside"), nullptr);
    ASSERT_NE(list->getInnerContainer()->getChildByName("inside"), nullptr);
    EXPECT_EQ(list->getInnerContainer()->getChildByName("inside")->getPosition(), Vec2(5, 6));

    auto* plain = dynamic_cast<Text*>(root->getChildByName("plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getFontSize(), 12);

    // Children keep the file's order among equal z.
    std::vector<std::string> names;
    // pic has z -1 and would come first anyway. btn, list and plain give no z, so their places
    // show the file's order.
    for (qe::Node* n : root->getChildren()) names.push_back(n->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"pic", "btn", "list", "plain"}));
}

TEST_F(LayoutLoaderTest, BadFilesLogOneLineAndBuildNothing) {
    struct Case {
        const char* text;
        // What follows the level, the LAYOUT tag and the file name in the logged line.
        const char* logged;
    };
    // Child indexes in the paths count from 0, so root.children[1] is the second child. The huge
    // numbers are valid JSON but do not fit their target: 1e39 is above the largest float, about
    // 3.4e38, and 99999999999 is above the 32-bit limit of 2147483647.
    const Case cases[] = {
        {"{\"type\": \"Node\", ", "not valid JSON"},
        {"[1, 2]", "a widget is not an object, at root"},
        {R"({"name": "x"})", "'type' is missing or not a string, at root"},
        {R"({"type": "Slider"})", "unknown type 'Slider', at root"},
        {R"({"type": "Node", "children": [{"type": "Node"}, {"type": "Sprite"}]})",
         "'frame' is missing or not a string, at root.children[1]"},
        {R"({"type": "Node", "position": [1]})", "'position' is not a pair of numbers, at root"},
        {R"({"type": "Node", "size": [-1, 4]})", "'size' is negative, at root"},
        {R"({"type": "Node", "tag": 1.5})", "'tag' is not an integer, at root"},
        {R"({"type": "Node", "children": {}})", "'children' is not an array, at root"},
        {R"({"type": "Button", "normal": "a.png", "enabled": 1})", "'enabled' is not true or false, at root"},
        {R"({"type": "Text", "font": "f.ttf", "color": [1, 2, 300]})", "'color' is not three integers 0..255, at root"},
        {R"({"type": "Text", "font": "f.ttf", "fontSize": 0})",
         "'fontSize' is not a number above 0 and at most 512, at root"},
        {R"({"type": "Node", "children": [{"type": "Text", "font": "f.ttf", "fontSize": 100000}]})",
         "'fontSize' is not a number above 0 and at most 512, at root.children[0]"},
        {R"({"type": "Node", "position": [1e300, 0]})", "'position' is not a pair of numbers, at root"},
        {R"({"type": "Node", "rotation": 1e39})", "'rotation' is not a number, at root"},
        {R"({"type": "Node", "z": 99999999999})", "'z' is not an integer, at root"},
        {R"({"type": "ScrollView", "direction": "diagonal"})",
         "'direction' is not vertical, horizontal, both or none, at root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        warnings.clear();
        EXPECT_EQ(qe::ui::loadLayoutFromString(c.text, "bad.csb"), nullptr);
        // An assert, not an expect, because the next line reads warnings[0].
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], std::string("WARNING: LAYOUT: bad.csb: ") + c.logged);
    }
    // Nesting: 64 widgets deep is read; one more, or a file nested 20,000 deep, is refused with one line.
    auto nested = [](int depth) {
        // Wraps one innermost node in depth parents, so the text holds depth + 1 levels:
        // nested(63) is 64 deep and nested(64) is 65.
        std::string text;
        for (int i = 0; i < depth; ++i) text += R"({"type": "Node", "children": [)";
        text += R"({"type": "Node"})";
        for (int i = 0; i < depth; ++i) text += "]}";
        return text;
    };
    warnings.clear();
    qe::Node* deepest = qe::ui::loadLayoutFromString(nested(63), "deep.csb");
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    // Starts at 1 for the root and adds one per step down. Each node has a single child at most,
    // so following the first one reaches the bottom.
    int levels = 1;
    for (qe::Node* n = deepest; !n->getChildren().empty(); n = n->getChildren().front()) ++levels;
    EXPECT_EQ(levels, 64);
    // The two depths are refused with different messages: one level too many names a place in the
    // tree, the extreme depth gives no widget path in the part compared.
    const std::pair<int, const char*> tooDeep[] = {
        {64, "widgets nested deeper than 64 levels, at root"},
        {20000, "nested deeper than 64 widgets"},
    };
    for (const auto& [depth, logged] : tooDeep) {
        warnings.clear();
        EXPECT_EQ(qe::ui::loadLayoutFromString(nested(depth), "deep.csb"), nullptr) << depth;
        ASSERT_EQ(warnings.size(), 1u) << depth;
        // rfind with position 0 can match only at the start, so this tests for a prefix and leaves
        // out whatever the line says after it.
        EXPECT_EQ(warnings[0].rfind(std::string("WARNING: LAYOUT: deep.csb: ") + logged, 0), 0u) << warnings[0];
    }

    warnings.clear();
    EXPECT_EQ(qe::ui::loadLayout("no-such-layout.csb"), nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "WARNING: LAYOUT: no-such-layout.csb: missing or empty");
}

TEST_F(LayoutLoaderTest, ShippedShopLayoutHoldsWhatTheShopLooksUp) {
    qe::FileUtils& files = qe::FileUtils::getInstance();
    // Switches from the test data to the shipped resources for this test; TearDown restores the
    // saved root.
    files.setResourceRoot(QM_RESOURCES);
    files.addSearchPath("HDR");
    files.addSearchPath("HDR/atlas");
    files.addSearchPath("UI");
    // The sheets are loaded before the layout, so the frames its widgets name can be found in the
    // cache.
    qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("menuSheet2d.plist");
    qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("menuSheet22d.plist");
    qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gameSheet2d.plist");
    // Drops whatever the sheets logged, so the check below speaks for the layout alone.
    warnings.clear();
    qe::Node* root = qe::ui::loadLayout("ShopScene.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    auto* list = dynamic_cast<ScrollView*>(root->getChildByName("ScrollView_1"));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(dynamic_cast<Text*>(root->getChildByName("Acorn_amount")), nullptr);
    // Each name must be a button in the list's inner container with a Text_1 child. Renaming one
    // in the layout fails here, and the assert ends the test at the first one not found.
    for (const char* name : {"BTN_pillow_normal", "BTN_pillow_india", "BTN_pillow_dino", "BTN_cannon_normal",
                             "BTN_cannon_cannon", "BTN_cannon_rainbow", "BTN_push_normal", "BTN_push_cloud",
                             "BTN_push_missile", "BTN_push_whistle", "BTN_push_firex", "BTN_push_proto"}) {
        SCOPED_TRACE(name);
        auto* b = dynamic_cast<Button*>(list->getInnerContainer()->getChildByName(name));
        ASSERT_NE(b, nullptr);
        // -1 is also the tag of a widget whose file entry gives none, so every button here needs
        // its own tag in the layout.
        EXPECT_NE(b->getTag(), -1);  // -1 marks the shop's buy label
        EXPECT_NE(dynamic_cast<Text*>(b->getChildByName("Text_1")), nullptr);
        EXPECT_GT(b->getContentSize().width, 0);
    }
}

}  // namespace
