// The shop screen: the catalogue mapping, how owned items are dressed on a first launch, the scroll
// view fitted to a cropped screen, the balance text, the nut toggle and the way back to the menu.
#include <string>
#include <vector>

#include "shop_harness.h"

namespace menutest {
namespace {

struct Row {
    const char* button;
    int type, id;
    const char* displayName;
    const char* caption;  // the layout's own text on an unowned button
};
const Row kRows[] = {
    {"BTN_pillow_normal", 1, 0, "Dreamer", "Dreamer"},     {"BTN_pillow_india", 1, 1, "King's Cushion", "40"},
    {"BTN_pillow_dino", 1, 2, "Dani the Dino", "200"},     {"BTN_cannon_normal", 3, 0, "KaBoom!", "KaBoom!"},
    {"BTN_cannon_cannon", 3, 1, "Duckling Power!", "90"},  {"BTN_cannon_rainbow", 3, 2, "Proto no.1", "30"},
    {"BTN_push_normal", 2, 0, "Bubble Maker", "Bubble Maker"}, {"BTN_push_cloud", 2, 1, "Cloud9", "150"},
    {"BTN_push_missile", 2, 2, "Heat Seeker", "260"},      {"BTN_push_whistle", 2, 3, "Party Time", "60"},
    {"BTN_push_firex", 2, 4, "FireX", "300"},              {"BTN_push_proto", 2, 5, "Build 1.377", "60"},
};

TEST_F(ShopTest, ItemButtonNamesMapToTypeAndIdOnlyWhenTheyMatchInFull) {
    openShop();
    for (const Row& r : kRows) {
        EXPECT_EQ(shop->getItemType(r.button), r.type) << r.button;
        EXPECT_EQ(shop->getItemID(r.button), r.id) << r.button;
    }
    for (const char* name : {"btn_push_cloud", "BTN_PUSH_CLOUD", "BTN_push_cloud ", "BTN_push", "", "Text_1"}) {
        EXPECT_EQ(shop->getItemType(name), 0) << name;
        EXPECT_EQ(shop->getItemID(name), 0) << name;
    }
}

TEST_F(ShopTest, OnAFirstLaunchExactlyTheThreeDefaultItemsAreDressedAsOwned) {
    openShop();
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.button);
        qe::ui::Button* b = item(r.button);
        ASSERT_NE(b, nullptr);
        qe::ui::Text* t = caption(b);
        ASSERT_NE(t, nullptr);
        bool owned = r.id == 0;
        EXPECT_EQ(b->getNormalFrameName(), owned ? "emptyLabel_2.png" : "emptyLabel.png");
        EXPECT_EQ(t->isVisible(), !owned);
        EXPECT_EQ(t->getString(), owned ? r.displayName : r.caption);
        EXPECT_EQ(t->getScaleY(), 1.0f);
        if (!owned) {
            EXPECT_EQ(t->getScaleX(), 1.0f);  // the layout's 2, halved
            EXPECT_FLOAT_EQ(t->getFontSize(), 22 * 2.6f);  // the layout's 22, grown to read on a phone
        }
        qe::SkeletonAnimation* s = preview(b);
        ASSERT_EQ(s != nullptr, owned);
        if (owned) {
            EXPECT_EQ(s->state().skinName(), "normal");
            EXPECT_EQ(s->getScale(), 0.75f);
            qe::Vec2 a(b->getContentSize().width / 2, b->getContentSize().height / 2);
            EXPECT_EQ(s->getPosition(), r.type == 3 ? qe::Vec2(a.x, a.y - 30) : a);
        }
    }
    EXPECT_EQ(shop->buyLabel->getTag(), -1);
    EXPECT_FALSE(shop->buyLabel->isVisible());
    EXPECT_EQ(shop->buyLabel->getParent(), scroll()->getInnerContainer());
    EXPECT_EQ(shop->pendingItem, "");
    for (const std::string& line : logLines) EXPECT_EQ(line.rfind("WARNING", 0), std::string::npos) << line;
}

TEST_F(ShopTest, TheScrollViewKeepsItsWholeLayoutOnEveryShapeAndAfterAResize) {
    struct Case {
        int w, h;
        float y, height;
    };
    // Every shape shows the whole design height, so nothing of the list is given up; before, a 16:9
    // screen cut it to a strip 820 points high.
    const Case cases[] = {{2272, 1536, 100, 1336}, {2272, 1436, 100, 1336}, {1920, 1080, 100, 1336},
                          {2048, 1536, 100, 1336}, {2560, 1080, 100, 1336}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        TearDown();
        SetUp();
        openShop(c.w, c.h);
        qe::ui::ScrollView* s = scroll();
        EXPECT_NEAR(s->getPositionY(), c.y, 0.01f);
        EXPECT_EQ(s->getPositionX(), 1180);
        EXPECT_NEAR(s->getContentSize().height, c.height, 0.01f);
        EXPECT_EQ(s->getContentSize().width, 972);
        // The first row starts at the top of the viewport.
        EXPECT_NEAR(s->getInnerContainerPosition().y, s->getContentSize().height - 1538, 0.01f);
        // A window dragged to another shape keeps the list whole and the controls on the edges.
        qe::Director::getInstance()->getOpenGLView()->setFrameSize(2400, 1080);
        EXPECT_NEAR(s->getPositionY(), 100, 0.01f);
        EXPECT_NEAR(s->getContentSize().height, 1336, 0.01f);
        qe::Vec2 origin = qe::Director::getInstance()->getVisibleOrigin();
        EXPECT_NEAR(shop->backButton->getPositionX(), origin.x, 0.01f);
        EXPECT_NEAR(shop->nutToggle->getPositionX(), origin.x, 0.01f);
        EXPECT_NEAR(shop->nutToggle->getPositionY(), origin.y, 0.01f);
    }
}

TEST_F(ShopTest, TheBalanceTextShowsTheNutsFromTheBuildOnAndFollowsWithinAFrame) {
    seedStore([](qe::KeyValueStore& s) { s.setIntegerForKey("nut", 57); });
    openShop();
    auto* acorns = dynamic_cast<qe::ui::Text*>(shop->layoutRoot->getChildByName("Acorn_amount"));
    ASSERT_NE(acorns, nullptr);
    EXPECT_EQ(acorns->getString(), "57");
    EXPECT_EQ(acorns->getFontSize(), 120);
    EXPECT_EQ(acorns->getScale(), 1.0f);
    GlobalManager::getInstance()->addNuts(3);
    frame();
    EXPECT_EQ(acorns->getString(), "60");
}

TEST_F(ShopTest, TheNutToggleFlipsTheSettingAndPictureWithoutSavingUntilTheAppGoesAway) {
    seedStore([](qe::KeyValueStore& s) { s.setBoolForKey("nuton", false); });
    openShop();
    auto* toggle = dynamic_cast<qe::ui::Button*>(shop->getChildByName("nutToggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->getShownFrameName(), "disableAco.png");
    const bool wantOn[] = {true, false, true};
    for (bool on : wantOn) {
        tapNode(toggle);
        EXPECT_EQ(GlobalManager::getInstance()->nutsOn, on);
        EXPECT_EQ(toggle->getShownFrameName(), on ? "enableAco.png" : "disableAco.png");
        EXPECT_EQ(stored("nuton"), 0);
    }
    EXPECT_EQ(callsStartingWith("playEffect menu/nappi1.wav"), 1 + 3);  // the menu's shop button, then each flip
    // Closing the app passes through the background, which saves.
    app.applicationDidEnterBackground();
    EXPECT_EQ(stored("nuton"), 1);
}

TEST_F(ShopTest, BackPopsToTheSameMenuWhichShowsTheNewBalanceFromTheNextFrame) {
    seedStore([](qe::KeyValueStore& s) { s.setIntegerForKey("nut", 100); });
    openShop();
    menu->trampoline->setPositionX(700);  // a menu rebuilt would have it at the centre again
    tapItem("BTN_cannon_rainbow");
    tapNode(shop->buyLabel);
    EXPECT_EQ(GlobalManager::getInstance()->nuts, 70);
    tapNode(shop->getChildByName("backButton"));
    frame();
    EXPECT_EQ(running<MenuScene>(), menu);
    EXPECT_FALSE(menu->isPaused());
    EXPECT_EQ(menu->trampoline->getPositionX(), 700);
    EXPECT_EQ(menu->nutText->getString(), "100");
    frame();
    EXPECT_EQ(menu->nutText->getString(), "70");
    EXPECT_EQ(scenesEntered, (std::vector<std::string>{"StartUpScene", "MenuScene", "ShopScene", "MenuScene"}));
}

}  // namespace
}  // namespace menutest
