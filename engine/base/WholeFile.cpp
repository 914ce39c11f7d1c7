/*
 * Writes to path plus ".part" and renames that over path once every earlier step has succeeded.
 */
#include "engine/base/WholeFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qe {

bool writeFileWhole(const std::string& path, const void* data, size_t size, bool sync, std::string* reason) {
    const std::string part = path + ".part";
    auto fail = [&](const std::string& what) {
        // The error text is taken before remove, which may change errno.
        if (reason) *reason = what + ": " + std::strerror(errno);
        std::remove(part.c_str());
        return false;
    };
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return fail("cannot create " + part);
    bool ok = std::fwrite(data, 1, size, f) == size;
    // ok stands last here and below so that flush, sync and close still run after an earlier
    // failure.
    ok = std::fflush(f) == 0 && ok;
    if (sync) ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return fail("cannot write " + part);
    if (std::rename(part.c_str(), path.c_str()) != 0) return fail("cannot replace " + path);
    return true;
}

}  // namespace qe
