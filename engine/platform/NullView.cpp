/*
 * Builds a view that takes its frame size once, at construction, and adds no drawing.
 */
#include "engine/platform/NullView.h"

namespace qe {

NullView* NullView::create(const std::string& name, int frameWidth, int frameHeight) {
    auto* view = new NullView(name, frameWidth, frameHeight);  // views take their name when built
    // Callers of create get an autoreleased view; one built directly is not.
    view->autorelease();
    return view;
}

NullView::NullView(const std::string& name, int frameWidth, int frameHeight) : View(name) {
    setFrameSize(static_cast<float>(frameWidth), static_cast<float>(frameHeight));
}

}  // namespace qe
