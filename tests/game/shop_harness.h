#pragma once
// The shop opened from the menu of a real launch, with helpers for its item buttons.
#include <string>

#include "SkeletonAnimation.h"
#include "SkeletonState.h"
#include "engine/base/FileUtils.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "menu_harness.h"

namespace menutest {

class ShopTest : public LaunchTest {
protected:
    // Launches, taps the menu's shop button and runs the frame that pushes the shop.
    void openShop(int w = 2272, int h = 1536) {
        launchToMenu(w, h);
        menu = running<MenuScene>();
        tapNode(menu->getChildByName("shopButton"));
        frame();
        shop = running<ShopScene>();
        ASSERT_NE(shop, nullptr);
    }
    // The same, with folder searched before the shipped assets (for layouts of the test's own) once
    // the menu is up: the loading scene has checked the shipped layout by then.
    void openShopSearchingFirst(const std::string& folder) {
        launch();
        for (int i = 0; i < 200 && runningName() != "MenuScene"; ++i) frame();
        menu = running<MenuScene>();
        ASSERT_NE(menu, nullptr);
        qe::FileUtils& files = qe::FileUtils::getInstance();
        std::vector<std::string> paths = files.getSearchPaths();
        files.clearSearchPaths();
        files.addSearchPath(folder);
        for (const std::string& p : paths)
            if (p != files.getResourceRoot()) files.addSearchPath(p);
        tapNode(menu->getChildByName("shopButton"));
        frame();
        shop = running<ShopScene>();
        ASSERT_NE(shop, nullptr);
    }
    qe::ui::ScrollView* scroll() const {
        return dynamic_cast<qe::ui::ScrollView*>(shop->layoutRoot->getChildByName("ScrollView_1"));
    }
    qe::ui::Button* item(const std::string& name) const {
        return dynamic_cast<qe::ui::Button*>(scroll()->getInnerContainer()->getChildByName(name));
    }
    static qe::ui::Text* caption(const qe::Node* button) {
        return dynamic_cast<qe::ui::Text*>(button->getChildByName("Text_1"));
    }
    // The skeleton an owned item's button shows, or nullptr.
    static qe::SkeletonAnimation* preview(const qe::Node* button) {
        for (qe::Node* c : button->getChildren())
            if (auto* s = dynamic_cast<qe::SkeletonAnimation*>(c)) return s;
        return nullptr;
    }
    // Scrolls the item into the middle of the viewport and taps it.
    void tapItem(const std::string& name) {
        qe::ui::Button* b = item(name);
        ASSERT_NE(b, nullptr) << name;
        qe::ui::ScrollView* s = scroll();
        float middle = s->getContentSize().height / 2;
        s->setInnerContainerPosition(qe::Vec2(0, middle - b->getPositionY()));
        tapNode(b);
    }

    MenuScene* menu = nullptr;
    ShopScene* shop = nullptr;
};

}  // namespace menutest
