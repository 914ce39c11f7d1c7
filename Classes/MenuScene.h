#pragma once
// The hub between runs: backdrop, banner, best score and nut balance, the play, shop, leaderboard and
// music buttons, and a small pillow near the bottom that a finger on either half of the screen slides
// left or right to catch the nuts that fall every 15 seconds. Building a menu saves the game state and
// may ask for the follow and invite prompts.
#include <vector>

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
class Sprite;
class Touch;
namespace ui {
class Button;
class Text;
}
}  // namespace qe

class NutNode;

class Backdrop;

class MenuScene : public qe::Layer {
public:
    // Builds the layer; nullptr when the base layer fails.
    static MenuScene* create();
    // A new scene named "MenuScene" with a new MenuScene as its only child.
    static qe::Scene* createScene();
    ~MenuScene() override;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;
    // Places the banner under the new top edge and fills the new screen with the backdrop.
    void onScreenResized() override;

    virtual bool tqTouchBegan(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchEnded(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchMoved(qe::Touch* touch, qe::Event* event);
    virtual void tqTouchCanceled(qe::Touch* touch, qe::Event* event);

    void enterGame();
    void animationCallback();
    void playCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    void shopCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    void gamecenterCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    void musicCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    void sfxCallback(qe::Ref* sender, qe::ui::TouchEventType type);
    // Opens the settings over the menu (once; not while a run is starting).
    void openSettings();
    void placeSettingsButton();
    qe::ui::Button* settingsButton = nullptr;
    // Back (where the game may quit itself: first press shows a hint, a second within 2 s saves and
    // quits), the main button (play), mute (the toggles follow).
    void controlPressed(const qe::Control& control);

    // Nuts (the menu's rules: every 15 s, 300 points per second, caught within 10 points of height).
    void createNewNut();
    void updateNuts(float dt);
    void removeNuts();

    qe::EventListenerTouchOneByOne* touchListener = nullptr;
    qe::AudioEngine* audio = nullptr;
    bool entering = false;
    qe::Sprite* banner = nullptr;
    qe::Sprite* trampoline = nullptr;
    qe::ui::Text* nutText = nullptr;
    int moveDirection = 0;
    std::vector<NutNode*> nutNodes;
    float nutTimer = 0;
    qe::Label* quitHint = nullptr;
    float quitHintTime = 0;  // seconds left in which a second back quits
    Backdrop* backdrop = nullptr;

protected:
    MenuScene() = default;
    QE_CREATED_AUTORELEASED;

private:
    void createTouchListener();
    void createNodes();
    void askForPrompts();
    void playClick();
};
