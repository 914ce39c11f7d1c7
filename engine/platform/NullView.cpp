#include "engine/platform/NullView.h"

namespace qe {

NullView* NullView::create(const std::string& name, int frameWidth, int frameHeight) {
    return createAutoreleased<NullView>(name, frameWidth, frameHeight);
}

NullView::NullView(const std::string& name, int frameWidth, int frameHeight) : View(name) {
    setFrameSize(static_cast<float>(frameWidth), static_cast<float>(frameHeight));
}

}  // namespace qe
