// Stand-ins for the GL view factories while the build has no GL backend: each returns a NullView
// and says so. They are weak so the real ones win as soon as they are linked; the renderer's
// platform files replace this file (delete it when OffscreenGLView and SdlWindowView land).
#include "engine/base/Log.h"
#include "engine/platform/NullView.h"
#include "engine/platform/ViewFactories.h"

namespace qe {

__attribute__((weak)) View* createOffscreenView(const std::string& name, int w, int h) {
    QE_LOGW("VIEW", "no GL backend in this build; drawing skipped");
    return new NullView(name, w, h);
}

__attribute__((weak)) View* createWindowView(const std::string& name, int w, int h, bool fullscreen) {
    QE_LOGW("VIEW", "no GL backend in this build; drawing skipped");
    return new NullView(name, w, h);
}

}  // namespace qe
