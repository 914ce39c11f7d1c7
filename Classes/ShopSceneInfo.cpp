// What the shop says about its items: the name and line of the item on the previews, its price
// while it is offered, the mark on the selected item of each row and the nut toggle's label.
#include <cstdio>

#include "GameTexts.h"
#include "GlobalManager.h"
#include "ShopScene.h"
#include "ShopSceneCatalogue.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

namespace {

// Keeps the shop's words in step with the game state. createItemInfo makes the labels once, and
// showItemInfo refills them when a selection, an offer or a purchase changes what the previews
// show. What is selected is read from GlobalManager through isSelected, which also decides the
// marks that markSelected puts in the list, so labels and marks follow one source.
const char* const kFont = "HEADTH__.TTF";

qe::Label* infoLabel(const char* name, float size, qe::Vec2 at, qe::Color4B color) {
    qe::Label* label = qe::Label::createWithTTF("", kFont, size);
    label->setName(name);
    label->setPosition(at);
    label->setTextColor(color);
    return label;
}

// Types 1 and 2 are tested by name and type 3 falls through to the cannon: an item of type 3 with
// id 2 is selected when selectedCannon is 2.
bool isSelected(const ShopItem& item) {
    GlobalManager* gm = GlobalManager::getInstance();
    int selected = item.type == 1 ? gm->selectedPillow : item.type == 2 ? gm->selectedPush : gm->selectedCannon;
    return selected == item.id;
}

}  // namespace

void ShopScene::createItemInfo() {
    // On the window's sky, above the previews.
    const qe::Color4B ink(70, 45, 15, 255);
    itemName = infoLabel("itemName", 96, qe::Vec2(560, 1160), ink);
    itemLine = infoLabel("itemLine", 64, qe::Vec2(560, 1060), ink);
    itemPrice = infoLabel("itemPrice", 80, qe::Vec2(560, 960), ink);
    itemFunds = infoLabel("itemFunds", 80, qe::Vec2(560, 860), qe::Color4B(170, 20, 20, 255));
    addChild(itemFunds, 1);
    addChild(itemName, 1);
    addChild(itemLine, 1);
    addChild(itemPrice, 1);
    // This place is provisional. placeControls skipped the label while it was still null, and init
    // calls it again right after this method to set it beside the toggle.
    nutToggleLabel = infoLabel("nutToggleLabel", 64, qe::Vec2(0, 0), qe::Color4B(255, 255, 255, 255));
    nutToggleLabel->setString(texts::kShopNutToggle);
    nutToggleLabel->enableShadow(qe::Color4B(0, 0, 0, 255), qe::Size(4, -4), 0);
    nutToggleLabel->setAnchorPoint(qe::Vec2(0, 0.5f));
    addChild(nutToggleLabel, 1);
    showSelectedInfo(1);
    markSelected();
}

void ShopScene::showSelectedInfo(int type) {
    for (const ShopItem& item : shopItems)
        if (item.type == type && isSelected(item)) showItemInfo(item.button, false);
}

void ShopScene::showItemInfo(const std::string& button, bool offered) {
    const ShopItem* item = findShopItem(button);
    // The item labels are created together, so a set itemName stands for all of them. An unknown
    // button name leaves the old texts in place.
    if (!item || !itemName) return;
    itemName->setString(item->displayName);
    itemLine->setString(texts::kShopItemLine);
    std::string price;
    GlobalManager* gm = GlobalManager::getInstance();
    if (offered) {
        char text[64];
        std::snprintf(text, sizeof text, texts::kShopPrice, gm->getItemCost(item->id, item->type));
        price = text;
    }
    // Without an offer the price is still empty here, which clears what an earlier offer left.
    itemPrice->setString(price);
    itemFunds->setString(offered && !gm->isEnoughtFunds(item->id, item->type) ? texts::kShopNoNuts : "");
}

void ShopScene::markSelected() {
    qe::ui::ScrollView* list = scrollView();
    if (!list) return;
    for (const ShopItem& item : shopItems) {
        // A button the layout lacks was logged when the list was dressed.
        auto* button = dynamic_cast<qe::ui::Button*>(list->getInnerContainer()->getChildByName(item.button));
        if (!button) continue;
        qe::Node* mark = button->getChildByName("selectedMark");
        bool selected = isSelected(item) && isButtonUnlocked(item.button);
        // The mark is made the first time its item needs one and found by name afterwards, so
        // repeated calls show or hide it instead of stacking a second label.
        if (!mark && selected) {
            qe::Label* label = qe::Label::createWithTTF(texts::kShopSelected, kFont, 56);
            label->setName("selectedMark");
            label->setTextColor(qe::Color4B(40, 120, 40, 255));
            qe::Size size = button->getContentSize();
            label->setPosition(size.width / 2, size.height * 0.86f);
            button->addChild(label, 5);
            mark = label;
        }
        if (mark) mark->setVisible(selected);
    }
}
