// The skeleton JSON reader, and every animation it gives posed over its length on a state.
#include <memory>

#include "SkeletonJson.h"
#include "SkeletonState.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resourceDir();
    auto skeleton = std::make_shared<const qe::SkeletonData>(qe::parseSkeletonJson(fuzz::text(data, size), "fuzz.json"));
    qe::SkeletonState state(skeleton);
    for (const qe::Skin& skin : skeleton->skins) state.setSkin(skin.name);
    for (const qe::AnimationClip& clip : skeleton->animations) {
        state.setAnimation(0, clip.name, true);
        for (int i = 0; i < 8; ++i) {
            state.update(0.1f);
            state.apply();
        }
        for (size_t s = 0; s < state.slots().size(); ++s) (void)state.slotAttachment(int(s));
    }
    return 0;
}
