#pragma once
// A button on the plain plate, stretched to a size in design points, with its words in the game
// font at their own size (the plate's stretch does not reach them). The settings screen, the pause
// overlay and the menu's settings button are made of these.
#include <functional>
#include <string>

#include "engine/base/Geometry.h"

namespace qe::ui {
class Button;
}

namespace tq {

// Named name, centred at its position; onTap runs when a tap ends on it.
qe::ui::Button* CreatePlateButton(const std::string& name, const std::string& text, qe::Size size,
                                  float textSize, std::function<void()> onTap);
// New words, kept at their size.
void SetPlateText(qe::ui::Button* button, const std::string& text);

}  // namespace tq
