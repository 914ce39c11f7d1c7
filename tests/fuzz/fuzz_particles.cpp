// The particle-file reader and the emitter it configures, run for two seconds of frames.
#include "engine/base/Ref.h"
#include "engine/nodes/ParticleSystem.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("fuzz_particle.plist", data, size);
    if (qe::ParticleSystem* ps = qe::ParticleSystem::create("fuzz_particle.plist")) {
        ps->retain();
        for (int i = 0; i < 120; ++i) ps->update(1.0f / 60);
        ps->release();
    }
    qe::AutoreleasePool::instance().drain();
    return 0;
}
