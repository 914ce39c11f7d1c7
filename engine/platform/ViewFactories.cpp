/*
 * Strong definitions of the two window and offscreen factories, forwarding to each GL view's
 * create, whose nullptr passes through unchanged.
 */
#include "engine/platform/ViewFactories.h"

#include "engine/platform/OffscreenGLView.h"
#include "engine/platform/SdlWindowView.h"

namespace qe {

View* createOffscreenView(const std::string& name, int w, int h) { return OffscreenGLView::create(name, w, h); }

View* createWindowView(const std::string& name, int w, int h, bool fullscreen) {
    return SdlWindowView::create(name, w, h, fullscreen);
}

}  // namespace qe
