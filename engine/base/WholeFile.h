#pragma once
// Files written whole: the bytes go under a temporary name beside the file and are then renamed over
// it, so a full disk or any other write error leaves the earlier file as it was and no partial or
// empty file behind.
#include <cstddef>
#include <string>

namespace qe {

// Writes size bytes as path. With sync the bytes reach the disk before the rename (for files that
// must outlive a power cut, at the cost of waiting for the disk). On failure the temporary file is
// removed, false is returned and reason (when given) says what failed.
bool writeFileWhole(const std::string& path, const void* data, size_t size, bool sync = false,
                    std::string* reason = nullptr);

}  // namespace qe
