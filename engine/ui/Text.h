#pragma once
// A UI text: a TrueType label as a widget. Its content size follows the text; the anchor is the
// centre. It takes no touches unless touch is enabled.
#include <string>

#include "engine/ui/Widget.h"

namespace qe {

class Label;

namespace ui {

class Text : public Widget {
public:
    // A missing font is logged by the label; the text then exists and draws nothing.
    static Text* create(const std::string& text, const std::string& fontFile, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    void setFontSize(float size);
    float getFontSize() const;
    const std::string& getFontName() const;
    void setTextColor(Color4B color);
    Color4B getTextColor() const;
    void enableGlow(Color4B color);
    void enableShadow(Color4B color, Size offset, int blur = 0);
    void disableEffects();
    Label* getLabel() const { return label_; }

    void setColor(const Color3B& c) override;

protected:
    QE_CREATED_AUTORELEASED;
    Text();
    using Widget::init;
    bool init(const std::string& text, const std::string& fontFile, float fontSize);

private:
    void fit();
    Label* label_ = nullptr;  // a child at the centre of the content size
};

}  // namespace ui
}  // namespace qe
