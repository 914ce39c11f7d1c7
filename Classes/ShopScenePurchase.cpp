// What a tap in the shop does: select an owned item, offer or refuse another, buy the offered one;
// the back button, the nut toggle, dressing owned items and the previews.
#include "GlobalManager.h"
#include "Helpers.h"
#include "ShopScene.h"
#include "ShopSceneCatalogue.h"
#include "SkeletonAnimation.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "GameLogTags.h"
#include "engine/scene/Director.h"
#include "engine/scene/InputEvent.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

// Turns taps into changes of the game state and redraws the shop from it. buttonCallback serves
// both the item buttons and the one shared buy label: a tap on an item not yet owned goes to
// offerItem, which keeps its name in pendingItem, and a tap on the label then buys the item kept
// there. The selection lives in GlobalManager, so the previews show a change only after
// reloadSelected has run.
void ShopScene::playEffect(const char* path) { audio->playEffect(path, false, 1.0f, 0.0f, 1.0f); }

void ShopScene::buttonCallback(qe::Ref* sender, qe::ui::TouchEventType type) {
    if (type != qe::ui::TouchEventType::ENDED) return;
    auto* button = dynamic_cast<qe::ui::Button*>(sender);
    if (!button) return;
    std::string name = button->getName();
    int id = getItemID(name);
    int itemType = getItemType(name);
    GlobalManager* gm = GlobalManager::getInstance();

    // createBaseGUI gives the buy label the tag -1, which tells it from the item buttons that
    // share this handler.
    if (button->getTag() == -1) {
        if (pendingItem.empty()) return;
        playEffect("menu/katching3.wav");
        gm->buyItem(getItemID(pendingItem), getItemType(pendingItem));
        // unlockButton does not ask whether the item is owned, so it comes after buyItem.
        // reloadSelected then replaces the tried skin with the selection as buyItem left it.
        unlockButton(pendingItem);
        buyLabel->setVisible(false);
        reloadSelected();
        showSelectedInfo(getItemType(pendingItem));
        return;
    }
    if (gm->isItemBought(id, itemType)) {
        playEffect("menu/nappi1.wav");
        // Ids are told apart by type, so only the field of the item's own type changes: choosing a
        // cannon leaves the pillow and the push motor as they were.
        if (itemType == 3) gm->selectedCannon = id;
        if (itemType == 2) gm->selectedPush = id;
        if (itemType == 1) gm->selectedPillow = id;
        // Kept at once, like a purchase: a choice lost to a closed app reads as a lost item.
        gm->saveGameState();
        reloadSelected();
        markSelected();
        showItemInfo(name, false);
        buyLabel->setVisible(false);
        return;
    }
    offerItem(button, name, id, itemType);
}

void ShopScene::offerItem(qe::ui::Button* item, const std::string& name, int id, int type) {
    buyLabel->setVisible(true);
    // The label and the item buttons are children of the same scroll container, so the position
    // carries over unchanged and the label scrolls with the item.
    buyLabel->setPosition(item->getPosition());
    pendingItem = name;
    // The offered item is tried on the previews before it is paid for.
    reloadSelected();
    // With the selected skins just put back, at most one preview differs from the selection:
    // offering a cannon after a pillow first restores the selected pillow.
    if (const ShopItem* shown = findShopItem(name)) {
        qe::SkeletonAnimation* preview = type == 1 ? pillowPreview : type == 3 ? cannonPreview : motorPreview;
        if (preview) preview->setSkin(shown->skin);
    }
    showItemInfo(name, true);
    if (!GlobalManager::getInstance()->isEnoughtFunds(id, type)) {
        const char* grumble = tq::RandInt(0, 1) == 1 ? "menu/nofunds2.wav" : "menu/nofunds1.wav";
        playEffect(grumble);
        buyLabel->setEnabled(false);
        buyLabel->loadTextures("nofundsLabel.png", "buyLabel.png", "nofundsLabel.png");
    } else {
        // One label serves every offer, so both branches set its enabled state and its pictures.
        // Otherwise a refused offer would leave the label disabled for the next item the nuts do
        // cover.
        buyLabel->setEnabled(true);
        buyLabel->loadTextures("buyLabel.png", "buyLabel.png", "nofundsLabel.png");
    }
}

void ShopScene::exitCallback(qe::Ref* sender, qe::ui::TouchEventType type) {
    if (type != qe::ui::TouchEventType::ENDED) return;
    playEffect("menu/nappi1.wav");
    qe::Director::getInstance()->popScene();
}

void ShopScene::cornCallback(qe::Ref* sender, qe::ui::TouchEventType type) {
    if (type != qe::ui::TouchEventType::ENDED) return;
    playEffect("menu/nappi1.wav");
    GlobalManager* gm = GlobalManager::getInstance();
    gm->nutsOn = !gm->nutsOn;
    const char* picture = gm->nutsOn ? "enableAco.png" : "disableAco.png";
    if (auto* button = dynamic_cast<qe::ui::Button*>(sender)) button->loadTextures(picture, picture, picture);
}

bool ShopScene::isButtonUnlocked(std::string name) {
    return GlobalManager::getInstance()->isItemBought(getItemID(name), getItemType(name));
}

// Each call adds another skeleton to the button, so it is meant to run once per item: from
// createBaseGUI for items already owned, and from buttonCallback on purchase.
void ShopScene::unlockButton(std::string name) {
    const ShopItem* item = findShopItem(name);
    qe::ui::Button* btn = getButtonFromScroll(name);
    // A button the layout lacks was logged by getButtonFromScroll; there is nothing to dress.
    if (!item || !btn) return;
    btn->loadTextures("emptyLabel_2.png", "emptyLabel_2.png", "emptyLabel_2.png");
    qe::Size size = btn->getContentSize();
    // Children are placed from the button's bottom-left corner, so this turns the anchor fraction
    // into that space: a 300 by 100 button anchored at (0.5, 0.5) gives (150, 50).
    qe::Vec2 a(btn->getAnchorPoint().x * size.width, btn->getAnchorPoint().y * size.height);

    if (auto* t = dynamic_cast<qe::ui::Text*>(btn->getChildByName("Text_1"))) {
        t->setVisible(false);
        t->setScale(1.0f);
        t->setFontSize(176);
        t->setPosition(a.x, a.y + 50);
        t->setString(item->displayName);
    } else {
        qe::log(qe::LogLevel::Warning, gamelog::kShop, "item button %s has no text Text_1", name.c_str());
    }

    std::string skeleton = item->skeleton;
    auto* preview = qe::SkeletonAnimation::createWithFile(skeleton + ".json", tq::atlasName(skeleton), 1.0f);
    preview->setSkin(item->skin);
    preview->setPosition(skeleton == "cannons" ? qe::Vec2(a.x, a.y - 30) : a);
    preview->setScale(0.75f);
    btn->addChild(preview);
}

// Needs the previews from createPreviews. A selected id outside the catalogue has no skin, and
// that preview keeps the one it has.
void ShopScene::reloadSelected() {
    GlobalManager* gm = GlobalManager::getInstance();
    if (const char* skin = shopSkin(1, gm->selectedPillow)) pillowPreview->setSkin(skin);
    if (const char* skin = shopSkin(3, gm->selectedCannon)) cannonPreview->setSkin(skin);
    if (const char* skin = shopSkin(2, gm->selectedPush)) motorPreview->setSkin(skin);
}

void ShopScene::controlPressed(const qe::Control& c) {
    if (c.kind == qe::Control::Kind::Back) {
        if (auto* back = dynamic_cast<qe::ui::Button*>(getChildByName("backButton"))) back->press();
        return;
    }
    if (c.kind != qe::Control::Kind::Scroll || !layoutRoot) return;
    auto* list = dynamic_cast<qe::ui::ScrollView*>(layoutRoot->getChildByName("ScrollView_1"));
    if (!list || !list->isVisible()) return;
    // A notch moves the list by a third of an item row; up shows what is above (or to the left).
    const float kNotch = 90;
    qe::Vec2 p = list->getInnerContainerPosition();
    using D = qe::ui::ScrollView::Direction;
    // The vertical sign is reversed because y grows upwards: an amount of 1 lowers the content by
    // 90 and uncovers what is above, while in a horizontal list it moves the content 90 to the
    // right.
    if (list->getDirection() == D::Horizontal)
        p.x += c.amount * kNotch;
    else
        p.y -= c.amount * kNotch;
    list->setInnerContainerPosition(p);
}
