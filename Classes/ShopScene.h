#pragma once
// The shop, pushed over the main menu: a scroll view of item buttons from the layout "ShopScene.csb"
// and the nut balance, three previews of the selected pillow, cannon and push motor, a banner, a back
// button and the toggle for nuts in the game. A tap on an owned item selects it; a tap on another
// offers it with a buy label over it (or refuses it when the nuts do not cover the cost); a tap on
// the offered label buys it.
#include <string>

#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"

namespace qe {
struct Control;
class AudioEngine;
class Label;
class Event;
class EventListenerTouchOneByOne;
class Ref;
class Scene;
class SkeletonAnimation;
class Sprite;
class Touch;
namespace ui {
class Button;
class ScrollView;
}  // namespace ui
}  // namespace qe

class Backdrop;

class ShopScene : public qe::Layer {
public:
    // Builds the layer; nullptr when the base layer fails.
    static ShopScene* create();
    // A new scene named "ShopScene" with a new ShopScene as its only child.
    static qe::Scene* createScene();
    ~ShopScene() override;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;
    // Places the banner, back button and nut toggle by the new edges and fills the new screen.
    void onScreenResized() override;

    virtual bool tqTouchBegan(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchEnded(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchMoved(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchCanceled(qe::Touch* touch, qe::Event* event);

    // Loads the layout, fits the scroll view to the visible height and dresses the item buttons.
    void createBaseGUI();
    // The item button of that name in the scroll view, or nullptr (logged).
    qe::ui::Button* getButtonFromScroll(std::string name);
    // Item type (1 pillow, 2 push motor, 3 cannon) and id of an item button name; 0 for other names.
    int getItemType(std::string name);
    int getItemID(std::string name);

    void buttonCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    void exitCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    void cornCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    // Back presses the back button; the wheel scrolls the list.
    void controlPressed(const qe::Control& control);
    bool isButtonUnlocked(std::string name);
    // Dresses an item button as owned: the other background, the item's skeleton, the caption hidden.
    void unlockButton(std::string name);
    // Puts the selected items' skins on the three previews.
    void reloadSelected();

    qe::EventListenerTouchOneByOne* touchListener = nullptr;
    qe::AudioEngine* audio = nullptr;
    qe::Node* layoutRoot = nullptr;
    qe::ui::Button* buyLabel = nullptr;
    std::string pendingItem;
    qe::SkeletonAnimation* pillowPreview = nullptr;
    qe::SkeletonAnimation* cannonPreview = nullptr;
    qe::SkeletonAnimation* motorPreview = nullptr;
    Backdrop* backdrop = nullptr;
    qe::Sprite* banner = nullptr;
    qe::ui::Button* backButton = nullptr;
    qe::ui::Button* nutToggle = nullptr;
    // What the previews show: the item's name, its one line, and the price while it is offered.
    qe::Label* itemName = nullptr;
    qe::Label* itemLine = nullptr;
    qe::Label* itemPrice = nullptr;
    qe::Label* itemFunds = nullptr;  // says the nuts do not cover the offered item
    qe::Label* nutToggleLabel = nullptr;
    // Names an item on the previews; the price (or that the nuts do not cover it) while offered.
    void showItemInfo(const std::string& button, bool offered);
    // Names the selected item of that type on the previews.
    void showSelectedInfo(int type);
    // Marks the selected item of each row in the list.
    void markSelected();

protected:
    ShopScene() = default;
    QE_CREATED_AUTORELEASED;

private:
    void createTouchListener();
    void createPreviews();
    void createControls();
    void createItemInfo();
    void placeControls();
    // The scroll view's place and height in the layout, before fitting it to the screen.
    float layoutScrollY = 0;
    float layoutScrollHeight = 0;
    void fitScrollView();
    qe::ui::ScrollView* scrollView();
    void offerItem(qe::ui::Button* item, const std::string& name, int id, int type);
    void playEffect(const char* path);
};
