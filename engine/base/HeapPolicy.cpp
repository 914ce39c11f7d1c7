#include "engine/base/HeapPolicy.h"

#include <cstdlib>  // brings in the C library's identification macros

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qe {

void keepLargeBlocksReturnable() {
#if defined(__GLIBC__)
    // A fixed threshold also turns off glibc's adjusting of it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace qe
