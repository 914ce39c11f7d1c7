/*
 * Makes buttons from one plate picture stretched to the wanted size, with the stretch cancelled on
 * the words. CreatePlateButton scales the button first and then calls SetPlateText, which reads
 * that scale back. A button rescaled later needs SetPlateText again, or its words are distorted.
 */
#include "PlateButton.h"

#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"

namespace tq {

namespace {
const char* const kPlate = "emptyLabel_2.png";
}

qe::ui::Button* CreatePlateButton(const std::string& name, const std::string& text, qe::Size size,
                                  float textSize, std::function<void()> onTap) {
    qe::ui::Button* button = qe::ui::Button::create(kPlate, kPlate, kPlate);
    button->setName(name);
    qe::Size s = button->getContentSize();
    // An empty picture size would divide by zero, so the scale is then left alone.
    if (s.width > 0 && s.height > 0) {
        button->setScaleX(size.width / s.width);
        button->setScaleY(size.height / s.height);
    }
    button->setTitleFontName("HEADTH__.TTF");
    button->setTitleFontSize(textSize);
    button->setTitleColor(qe::Color3B(86, 63, 22));
    SetPlateText(button, text);
    button->addTouchEventListener([onTap](qe::Ref*, qe::ui::TouchEventType t) {
        if (t == qe::ui::TouchEventType::ENDED && onTap) onTap();
    });
    return button;
}

void SetPlateText(qe::ui::Button* button, const std::string& text) {
    button->setTitleText(text);
    if (qe::Label* title = button->getTitleLabel()) {
        // The title inherits the button's scale: a 260-point plate widened to 520 has sx = 2, and
        // a title scale of 0.5 brings the words back to 1.
        float sx = button->getScaleX(), sy = button->getScaleY();
        title->setScale(sx > 0 ? 1 / sx : 1, sy > 0 ? 1 / sy : 1);
    }
}

}  // namespace tq
