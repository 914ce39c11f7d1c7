#pragma once
// Files written whole: the bytes go under a temporary name beside the file and are then renamed over
// it, so a full disk or any other write error leaves the earlier file as it was and no partial or
// empty file behind.
#include <cstddef>
#include <string>

namespace qe {

// Writes size bytes as path. The temporary file is made exclusively under a fresh unique name
// ("<path>.XXXXXX.part"), so nothing planted beside the file (a symlink, a file of another user) is
// ever opened or followed; its bytes reach the disk before the rename, and a symlink at path itself
// is replaced, not written through. With sync the rename is made durable too (the folder is synced,
// for files that must outlive a power cut). On failure the temporary file is removed, false is
// returned and reason (when given) says what failed.
bool writeFileWhole(const std::string& path, const void* data, size_t size, bool sync = false,
                    std::string* reason = nullptr);

}  // namespace qe
