#pragma once
// The settings screen, opened over the menu or the pause overlay: the music and effects volumes as
// sliders, reduced motion, the falling nuts, vibration (where the device buzzes), fullscreen (where
// the window can cover the screen), the language row and a how-to-play page. Each change is applied
// and stored at once. While it is up nothing beneath it gets a touch; its back button closes it.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace qe {
class EventListenerTouchOneByOne;
class Label;
class Sprite;
namespace ui {
class Button;
}
}  // namespace qe

class SettingsPanel : public qe::Layer {
public:
    // Named "settingsPanel"; onClose runs once it has gone.
    static SettingsPanel* create(std::function<void()> onClose = {});
    bool init() override;

    // Removes the panel at the end of this frame (never inside its own touch handling).
    void close();
    // Between the settings and the how-to-play page.
    void showHowToPlay(bool on);
    // Redraws every row from the settings as they are now.
    void refresh();
    // Its scene passes a new screen shape on (the panel is not a direct child of a scene).
    void onScreenResized() override;

    std::function<void()> onClose;
    qe::Node* settingsPage = nullptr;
    qe::Node* howToPlayPage = nullptr;
    bool closing = false;

protected:
    SettingsPanel() = default;
    QE_CREATED_AUTORELEASED;

private:
    void buildSettingsPage();
    void buildHowToPlayPage();
    void addSlider(const std::string& name, const char* label, qe::Vec2 at, std::function<int()> get,
                   std::function<void(int)> set);
    void addToggle(const std::string& name, const char* label, qe::Vec2 at, std::function<bool()> get,
                   std::function<void(bool)> set);
    qe::ui::Button* addPlate(qe::Node* page, const std::string& name, const std::string& text, qe::Vec2 at,
                             qe::Size size, std::function<void()> onTap);
    qe::Label* addText(qe::Node* page, const std::string& name, const std::string& text, qe::Vec2 at, float size);
    // Each row's redraw, run by refresh.
    std::vector<std::function<void()>> redraws;
    qe::EventListenerTouchOneByOne* touchListener = nullptr;
    qe::Sprite* dim = nullptr;
    qe::ui::Button* back = nullptr;
};
