// The sprite-sheet reader: the input is the sheet's plist, next to a real 16x16 picture under every
// name a sheet may give; each frame it adds is made into a sprite.
#include "engine/base/Ref.h"
#include "engine/gfx/ImageIO.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        std::vector<uint8_t> pixels(16 * 16 * 4, 200);
        for (const char* name : {"fuzz.png", "gameSheet2d.png", "sheet.png"})
            qe::writePng(fuzz::resourceDir() + "/" + name, pixels.data(), 16, 16, true);
        return true;
    }();
    (void)ready;
    fuzz::writeInput("fuzz.plist", data, size);
    qe::SpriteFrameCache& cache = qe::SpriteFrameCache::getInstance();
    if (cache.addSpriteFramesWithFile("fuzz.plist")) {
        for (const char* name : {"a.png", "frame.png", "zumbit.png"})
            if (qe::SpriteFrame* f = cache.getSpriteFrameByName(name)) qe::Sprite::createWithSpriteFrame(f);
    }
    cache.removeSpriteFrames();
    qe::AutoreleasePool::instance().drain();
    return 0;
}
