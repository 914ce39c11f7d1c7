#pragma once
// The GL-backed views, built by the renderer's platform files. The entry point picks one and hands
// it to qe::View::setFactory, so the game asks for "a view" without knowing which kind it gets.
// Both return a new view owning one reference (the caller's), or nullptr when it cannot be made.
#include <string>

namespace qe {

class View;

// Draws into an offscreen GL ES context of w x h pixels; needs no display.
View* createOffscreenView(const std::string& name, int w, int h);
// Opens a resizable window titled name, w x h pixels (the whole screen with fullscreen).
View* createWindowView(const std::string& name, int w, int h, bool fullscreen);

}  // namespace qe
