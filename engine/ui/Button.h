#pragma once
// A push button drawn from sprite frames: the normal picture, the pressed one while a finger that
// pressed it is inside, the disabled one while it is disabled. Its content size is the normal
// picture's; an optional title is drawn centred on top. Touches follow ui::Widget.
#include <string>

#include "engine/ui/Widget.h"

namespace qe {

class Label;
class Sprite;

namespace ui {

class Button : public Widget {
public:
    // Frame names; an empty pressed or disabled name uses the normal picture. An unknown name is
    // logged by the frame cache and that state draws nothing.
    static Button* create(const std::string& normalFrame, const std::string& pressedFrame = "",
                          const std::string& disabledFrame = "");
    // Gives the button new pictures (same defaults as create) and sizes it to the new normal one.
    void loadTextures(const std::string& normalFrame, const std::string& pressedFrame = "",
                      const std::string& disabledFrame = "");
    const std::string& getNormalFrameName() const { return normal_; }
    // The frame name shown now.
    const std::string& getShownFrameName() const;

    // The title is a TrueType label; font and size apply to the title set before or after. Set the
    // font first: a title without one logs the missing font and draws nothing.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontName(const std::string& fontFile);
    void setTitleFontSize(float size);
    void setTitleColor(const Color3B& color);
    Label* getTitleLabel() const { return title_; }

    void setColor(const Color3B& c) override;

protected:
    QE_CREATED_AUTORELEASED;
    Button();
    using Widget::init;
    bool init(const std::string& normalFrame, const std::string& pressedFrame, const std::string& disabledFrame);
    void onHighlightChanged() override;
    void onEnabledChanged() override;

private:
    void showState();
    void placeTitle();

    std::string normal_, pressed_, disabled_;
    Sprite* picture_ = nullptr;  // a child, drawn behind anything the game adds
    Label* title_ = nullptr;     // a child, created with the first title
    std::string titleFont_;
    float titleSize_ = 24;
    Color3B titleColor_ = Color3B::white();
};

}  // namespace ui
}  // namespace qe
