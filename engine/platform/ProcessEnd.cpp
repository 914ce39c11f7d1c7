/*
 * Ends the process through _exit, which runs no static destructors and flushes no stdio buffers,
 * so whatever must last is finished first.
 */
#include "engine/platform/ProcessEnd.h"

#include <unistd.h>

#include <cstdio>

#include "engine/base/KeyValueStore.h"
#include "engine/gfx/DecodePool.h"

namespace qe {

int endProcessAfterSaving(int status) {
    DecodePool::shared().finishAll();
    KeyValueStore::resetInstance();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return status;
#else
    std::fflush(nullptr);
    _exit(status);
#endif
}

}  // namespace qe
