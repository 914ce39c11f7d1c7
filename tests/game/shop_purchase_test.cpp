// Buying in the shop: offers and refusals by the balance, buying with the label, two offers in a row,
// withdrawing an offer with a tap off the widgets, selecting owned items without a save, and layouts
// that lack what the shop looks up.
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/nodes/Label.h"
#include "shop_harness.h"

namespace menutest {
namespace {

using ShopPurchaseTest = ShopTest;

TEST_F(ShopPurchaseTest, ExactlyTheCostBuysTheItemAndOneNutLessIsRefused) {
    struct Case {
        int nuts;
        bool enough;
    };
    for (const Case& c : {Case{30, true}, Case{29, false}}) {  // the rainbow cannon costs 30
        SCOPED_TRACE(c.nuts);
        TearDown();
        SetUp();
        seedStore([&c](qe::KeyValueStore& s) { s.setIntegerForKey("nut", c.nuts); });
        openShop();
        qe::ui::Button* rainbow = item("BTN_cannon_rainbow");
        audioCalls().clear();
        tapItem("BTN_cannon_rainbow");
        qe::ui::Button* label = shop->buyLabel;
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->getPosition(), rainbow->getPosition());
        EXPECT_EQ(shop->pendingItem, "BTN_cannon_rainbow");
        EXPECT_EQ(label->isEnabled(), c.enough);
        EXPECT_EQ(label->getNormalFrameName(), c.enough ? "buyLabel.png" : "nofundsLabel.png");
        EXPECT_EQ(callsStartingWith("playEffect menu/nofunds"), c.enough ? 0 : 1);
        EXPECT_EQ(audioCalls().size(), c.enough ? 0u : 1u);  // an offer is silent
        // Offered, the item is tried on the previews with its name, its line and its price.
        EXPECT_EQ(shop->cannonPreview->state().skinName(), "rainbow");
        EXPECT_EQ(shop->itemName->getString(), "Proto no.1");
        EXPECT_EQ(shop->itemLine->getString(), "Only the look changes");
        EXPECT_EQ(shop->itemPrice->getString(), "Price: 30 nuts");
        EXPECT_EQ(shop->itemFunds->getString(), c.enough ? "" : "Not enough nuts");

        tapNode(label);
        GlobalManager* gm = GlobalManager::getInstance();
        EXPECT_EQ(gm->nuts, c.enough ? 0 : 29);
        EXPECT_EQ(gm->isItemBought(2, 3), c.enough);
        EXPECT_EQ(stored("tq9"), c.enough ? 1 : -1);  // on disk at once
        EXPECT_EQ(callsStartingWith("playEffect menu/katching3.wav"), c.enough ? 1 : 0);
        EXPECT_EQ(label->isVisible(), !c.enough);  // a refused label ignores the tap
        EXPECT_EQ(rainbow->getNormalFrameName(), c.enough ? "emptyLabel_2.png" : "emptyLabel.png");
        EXPECT_EQ(preview(rainbow) != nullptr, c.enough);
        if (c.enough) {
            EXPECT_EQ(preview(rainbow)->state().skinName(), "rainbow");
        }
        EXPECT_EQ(gm->selectedCannon, 0);  // buying does not select
        // Bought, the previews show the selection again; refused, the offer stays tried on.
        EXPECT_EQ(shop->cannonPreview->state().skinName(), c.enough ? "normal" : "rainbow");
        EXPECT_EQ(shop->itemPrice->getString().empty(), c.enough);
    }
}

TEST_F(ShopPurchaseTest, TheGrumbleIsEitherNoFundsSoundAboutHalfOfTheTime) {
    openShop();
    int second = 0;
    const int offers = 400;
    for (int i = 0; i < offers; ++i) {
        tap(qe::Vec2(700, 1000));  // the refused label covers the item: withdraw it first
        audioCalls().clear();
        tapItem("BTN_pillow_dino");
        ASSERT_EQ(audioCalls().size(), 1u);
        const std::string& call = audioCalls()[0];
        ASSERT_TRUE(call == "playEffect menu/nofunds1.wav" || call == "playEffect menu/nofunds2.wav") << call;
        second += call == "playEffect menu/nofunds2.wav";
    }
    // With an even chance the expected count is 200 with a standard deviation of 10. The bounds of
    // 140 and 260 lie six deviations away, so an even choice practically never fails here.
    EXPECT_GT(second, offers * 35 / 100);
    EXPECT_LT(second, offers * 65 / 100);
}

TEST_F(ShopPurchaseTest, ASecondOfferMovesTheLabelAndBuyingBuysTheSecondItem) {
    seedStore([](qe::KeyValueStore& s) { s.setIntegerForKey("nut", 100); });
    openShop();
    // With 100 nuts either item can be bought but not both, as together they cost 130. The balance
    // of 10 at the end therefore shows that only the second was paid for; buying the first would
    // leave 60.
    tapItem("BTN_pillow_india");   // 40
    tapItem("BTN_cannon_cannon");  // 90
    EXPECT_EQ(shop->pendingItem, "BTN_cannon_cannon");
    EXPECT_EQ(shop->buyLabel->getPosition(), item("BTN_cannon_cannon")->getPosition());
    // Counts the visible buttons with tag -1, the tag of the buy label. One shows that the second
    // offer moved the label and did not add another.
    int labels = 0;
    for (qe::Node* c : scroll()->getInnerContainer()->getChildren())
        labels += dynamic_cast<qe::ui::Button*>(c) && c->getTag() == -1 && c->isVisible();
    EXPECT_EQ(labels, 1);
    tapNode(shop->buyLabel);
    GlobalManager* gm = GlobalManager::getInstance();
    EXPECT_EQ(gm->nuts, 10);
    EXPECT_TRUE(gm->isItemBought(1, 3));
    EXPECT_FALSE(gm->isItemBought(1, 1));
    EXPECT_EQ(stored("tq8"), 1);
    EXPECT_EQ(stored("tq1"), -1);
}

TEST_F(ShopPurchaseTest, ATapOnTheBackdropWithdrawsTheOfferAndTheSameItemCanBeOfferedAgain) {
    seedStore([](qe::KeyValueStore& s) { s.setIntegerForKey("nut", 100); });
    openShop();
    tapItem("BTN_pillow_india");
    ASSERT_TRUE(shop->buyLabel->isVisible());
    // Empty space inside the scroll view belongs to the scroll view: the offer stays.
    qe::ui::ScrollView* s = scroll();
    // A point 5 units in from the lower right corner of the scroll view, converted because tap
    // takes world coordinates.
    tap(s->convertToWorldSpace(qe::Vec2(s->getContentSize().width - 5, 5)));
    EXPECT_TRUE(shop->buyLabel->isVisible());
    tap(qe::Vec2(700, 1000));  // the backdrop
    EXPECT_FALSE(shop->buyLabel->isVisible());
    EXPECT_EQ(GlobalManager::getInstance()->nuts, 100);
    tapItem("BTN_pillow_india");
    EXPECT_TRUE(shop->buyLabel->isVisible());
    EXPECT_TRUE(shop->buyLabel->isEnabled());
}

TEST_F(ShopPurchaseTest, TappingAnOwnedItemSelectsItChangesThePreviewAndStoresIt) {
    seedStore([](qe::KeyValueStore& s) {
        s.setBoolForKey("tq2", true);
        s.setBoolForKey("tq9", true);
        s.setBoolForKey("tq5", true);
        s.setIntegerForKey("nut", 5);
    });
    openShop();
    GlobalManager* gm = GlobalManager::getInstance();
    gm->addNuts(1);  // would reach the store with any save
    struct Case {
        const char* button;
        int* field;
        int id;
        qe::SkeletonAnimation* ShopScene::*preview;
        const char* skin;
        const char* unmarked;  // the row's earlier selection
    };
    // The selected item of each row carries the mark; the others of its row do not.
    auto marked = [this](const char* button) {
        qe::Node* mark = item(button)->getChildByName("selectedMark");
        return mark && mark->isVisible();
    };
    EXPECT_TRUE(marked("BTN_pillow_normal") && marked("BTN_cannon_normal") && marked("BTN_push_normal"));
    EXPECT_FALSE(marked("BTN_pillow_dino")) << "owned, not selected";
    const Case cases[] = {
        {"BTN_pillow_dino", &gm->selectedPillow, 2, &ShopScene::pillowPreview, "dino", "BTN_pillow_normal"},
        {"BTN_cannon_rainbow", &gm->selectedCannon, 2, &ShopScene::cannonPreview, "rainbow", "BTN_cannon_normal"},
        {"BTN_push_whistle", &gm->selectedPush, 3, &ShopScene::motorPreview, "pilli", "BTN_push_normal"},
        {"BTN_cannon_normal", &gm->selectedCannon, 0, &ShopScene::cannonPreview, "normal", "BTN_cannon_rainbow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        audioCalls().clear();
        tapItem(c.button);
        EXPECT_EQ(*c.field, c.id);
        EXPECT_EQ((shop->*c.preview)->state().skinName(), c.skin);
        EXPECT_TRUE(marked(c.button));
        EXPECT_FALSE(marked(c.unmarked));
        EXPECT_EQ(audioCalls(), std::vector<std::string>{"playEffect menu/nappi1.wav"});
        EXPECT_FALSE(shop->buyLabel->isVisible());
        // The choice is stored at once, with whatever else was waiting for a save.
        EXPECT_EQ(stored("selpillow"), gm->selectedPillow);
        EXPECT_EQ(stored("selcannon"), gm->selectedCannon);
        EXPECT_EQ(stored("selpush"), gm->selectedPush);
    }
    EXPECT_EQ(stored("nut"), 6);
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the game opens the file.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The shipped layout with some of what the shop looks up taken out, written where it is found first.
void writeDamagedLayout(const std::string& dir) {
    std::ifstream in(std::string(QM_RESOURCES) + "/UI/ShopScene.csb");
    nlohmann::json root = nlohmann::json::parse(in);
    auto& top = root["children"];
    // Erasing moves the next element into slot i, so the index steps back to visit that slot. At i
    // = 0 the unsigned index wraps around and the loop's ++i brings it to 0 again.
    for (size_t i = 0; i < top.size(); ++i)
        if (top[i]["name"] == "Acorn_amount") top.erase(i--);
    // Taken after the erasure above, because erasing shifts the elements and a reference taken
    // earlier could end up naming another node.
    auto& items = top[0]["children"];
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]["name"] == "BTN_push_proto") items.erase(i--);
        else if (items[i]["name"] == "BTN_push_cloud") items[i].erase("children");
    }
    std::ofstream(dir + "/ShopScene.csb") << root.dump();
}

TEST_F(ShopPurchaseTest, ALayoutLackingAButtonItsCaptionOrTheBalanceLogsAndSkipsThem) {
    writeDamagedLayout(dir.string());
    seedStore([](qe::KeyValueStore& s) {
        s.setBoolForKey("tq3", true);  // the cloud, whose button has no caption
        s.setBoolForKey("tq7", true);  // the proto, whose button is gone
        s.setIntegerForKey("nut", 500);
    });
    openShopSearchingFirst(dir.string());
    // Opening the shop looks this button up three times and logs each miss, so a change in the
    // number of lookups changes this count.
    EXPECT_EQ(logLinesContaining("SHOP: Error getting button from scroll: BTN_push_proto"), 3);
    EXPECT_EQ(logLinesContaining("SHOP: item button BTN_push_cloud has no text Text_1"), 1);
    EXPECT_EQ(logLinesContaining("SHOP: the layout has no text Acorn_amount"), 1);
    EXPECT_EQ(item("BTN_push_cloud")->getNormalFrameName(), "emptyLabel_2.png");
    EXPECT_NE(preview(item("BTN_push_cloud")), nullptr);
    frames(3);
    // The damage must not spread: an intact item can still be bought, leaving 500 - 260 = 240.
    tapItem("BTN_push_missile");  // 260 of the 500
    tapNode(shop->buyLabel);
    EXPECT_EQ(GlobalManager::getInstance()->nuts, 240);
    tapNode(shop->getChildByName("backButton"));
    frame();
    // The same object as before, so going back returns to the menu that was left and does not
    // build a new one.
    EXPECT_EQ(running<MenuScene>(), menu);
}

TEST_F(ShopPurchaseTest, AnUnreadableLayoutLeavesAShopWhoseBackButtonStillWorks) {
    // The object is never closed, so parsing fails and no part of the layout is available.
    writeText(dir.string() + "/ShopScene.csb", "{\"type\": \"Node\", ");
    openShopSearchingFirst(dir.string());
    EXPECT_EQ(logLinesContaining("LAYOUT: ShopScene.csb: not valid JSON"), 1);
    EXPECT_EQ(logLinesContaining("SHOP: the layout has no scroll view ScrollView_1"), 1);
    frames(3);
    // Without a scroll view the item helpers have nothing to search, so the checks use only the
    // toggle and the back button, which are children of the shop itself and not of the layout.
    tapNode(shop->getChildByName("nutToggle"));
    EXPECT_FALSE(GlobalManager::getInstance()->nutsOn);
    tapNode(shop->getChildByName("backButton"));
    frame();
    EXPECT_EQ(running<MenuScene>(), menu);
}

}  // namespace
}  // namespace menutest
