/*
 * Draws a push button as one picture child whose frame is swapped to follow the widget's enabled
 * and highlighted state, with an optional title label above it. Changes of state and of frame
 * names end in showState, which picks the frame, centres the picture and then centres the title
 * again. Font, size and colour of the title are kept in fields, so they can be set before a title
 * exists and are applied when the first text creates the label.
 */
#include "engine/ui/Button.h"

#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"

namespace qe {
namespace ui {

namespace {
// The picture sits below every child the game adds; the title above the picture.
constexpr int kPictureZ = -1000;
constexpr int kTitleZ = -999;
}  // namespace

Button* Button::create(const std::string& normalFrame, const std::string& pressedFrame,
                       const std::string& disabledFrame) {
    return createAutoreleased<Button>(normalFrame, pressedFrame, disabledFrame);
}

bool Button::init(const std::string& normalFrame, const std::string& pressedFrame, const std::string& disabledFrame) {
    if (!Widget::init()) return false;
    loadTextures(normalFrame, pressedFrame, disabledFrame);
    return true;
}

// The picture is made here and not in init, so loadTextures, showState and setColor can use
// picture_ without a null check.
Button::Button() {
    setTouchEnabled(true);
    setCascadeOpacityEnabled(true);
    picture_ = Sprite::create();
    addChild(picture_, kPictureZ);
}

void Button::loadTextures(const std::string& normalFrame, const std::string& pressedFrame,
                          const std::string& disabledFrame) {
    normal_ = normalFrame;
    pressed_ = pressedFrame.empty() ? normalFrame : pressedFrame;
    disabled_ = disabledFrame.empty() ? normalFrame : disabledFrame;
    // The normal frame goes in first even while the button is pressed or disabled, because the
    // content size is read from the picture. showState then puts the frame for the current state
    // back.
    picture_->setSpriteFrame(normal_);
    setContentSize(picture_->getContentSize());
    showState();
}

const std::string& Button::getShownFrameName() const {
    // Disabled is tested first, so a button that is both disabled and highlighted shows the
    // disabled picture.
    if (!isEnabled()) return disabled_;
    return isHighlighted() ? pressed_ : normal_;
}

void Button::showState() {
    picture_->setSpriteFrame(getShownFrameName());
    // A pressed or disabled picture of another size stays centred on the button.
    const Size& s = getContentSize();
    picture_->setPosition(s.width * 0.5f, s.height * 0.5f);
    placeTitle();
}

void Button::onHighlightChanged() { showState(); }
void Button::onEnabledChanged() { showState(); }

void Button::setColor(const Color3B& c) {
    Widget::setColor(c);
    picture_->setColor(c);
}

void Button::setTitleText(const std::string& text) {
    if (!title_) {
        title_ = Label::createWithTTF(text, titleFont_, titleSize_);
        title_->setColor(titleColor_);
        addChild(title_, kTitleZ);
    } else {
        title_->setString(text);
    }
    placeTitle();
}

std::string Button::getTitleText() const { return title_ ? title_->getString() : std::string(); }

void Button::setTitleFontName(const std::string& fontFile) {
    titleFont_ = fontFile;
    if (!title_) return;
    // The text is copied before removeChild, which may free the label. Clearing title_ then makes
    // setTitleText build a new label with the current font, size and colour.
    std::string text = title_->getString();
    removeChild(title_);
    title_ = nullptr;
    setTitleText(text);
}

void Button::setTitleFontSize(float size) {
    titleSize_ = size;
    if (title_) title_->setFontSize(size);
}

void Button::setTitleColor(const Color3B& color) {
    titleColor_ = color;
    if (title_) title_->setColor(color);
}

void Button::placeTitle() {
    if (!title_) return;
    const Size& s = getContentSize();
    title_->setPosition(s.width * 0.5f, s.height * 0.5f);
}

}  // namespace ui
}  // namespace qe
