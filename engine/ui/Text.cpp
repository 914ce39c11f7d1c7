/*
 * Wraps one label child in a widget whose content size is kept equal to the label's. Changes of
 * the string or the font size end in fit, which has to run after the label has changed; the
 * colour, glow and shadow calls go to the label without a new fit. init creates the label, and
 * most methods use it without a null check, so they need an initialised object.
 */
#include "engine/ui/Text.h"

#include "engine/nodes/Label.h"

namespace qe {
namespace ui {

Text* Text::create(const std::string& text, const std::string& fontFile, float fontSize) {
    return createAutoreleased<Text>(text, fontFile, fontSize);
}

bool Text::init(const std::string& text, const std::string& fontFile, float fontSize) {
    if (!Widget::init()) return false;
    label_ = Label::createWithTTF(text, fontFile, fontSize);
    addChild(label_);
    fit();
    return true;
}

Text::Text() { setCascadeOpacityEnabled(true); }

void Text::fit() {
    Size s = label_->getContentSize();
    setContentSize(s);
    // A label of 80 by 20 is placed at (40, 10).
    label_->setPosition(s.width * 0.5f, s.height * 0.5f);
}

void Text::setString(const std::string& text) {
    label_->setString(text);
    fit();
}

const std::string& Text::getString() const { return label_->getString(); }

void Text::setFontSize(float size) {
    label_->setFontSize(size);
    fit();
}

float Text::getFontSize() const { return label_->getFontSize(); }
const std::string& Text::getFontName() const { return label_->getFontFile(); }
void Text::setTextColor(Color4B color) { label_->setTextColor(color); }
Color4B Text::getTextColor() const { return label_->getTextColor(); }

void Text::enableGlow(Color4B color) { label_->enableGlow(color); }

void Text::enableShadow(Color4B color, Size offset, int blur) { label_->enableShadow(color, offset, blur); }

void Text::disableEffects() { label_->disableEffects(); }

void Text::setColor(const Color3B& c) {
    Widget::setColor(c);
    // label_ is null until init has created it, so a colour set before that reaches the widget
    // alone.
    if (label_) label_->setColor(c);
}

}  // namespace ui
}  // namespace qe
