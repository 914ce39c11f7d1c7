// The UI layout reader and the widgets it builds.
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "engine/ui/LayoutLoader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resourceDir();
    qe::ui::loadLayoutFromString(fuzz::text(data, size), "fuzz.csb");
    qe::AutoreleasePool::instance().drain();
    return 0;
}
