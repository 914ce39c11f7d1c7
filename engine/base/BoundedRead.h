#pragma once
// Whole-file reads with a size limit for each kind of file. The size is checked on the open file
// before a byte is read, and the read stops one byte past the limit, so a file that is huge, grows
// while read or is no regular file (a device, a pipe) never costs more than its limit in memory.
// The limits stand in docs/formats.md with the readers' other limits; each is far above what the
// shipped assets or any real save hold.
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

namespace readlimit {
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kPlist = 8 * kMiB;       // sprite sheets, particle files, the shape file
constexpr uint64_t kPicture = 80 * kMiB;    // a PNG: 16 Mpx of RGBA stored uncompressed fits
constexpr uint64_t kFont = 32 * kMiB;       // the largest TrueType fonts with every script in them
constexpr uint64_t kSkeleton = 16 * kMiB;   // skeleton JSON
constexpr uint64_t kAtlas = 1 * kMiB;       // an atlas's JSON of regions
constexpr uint64_t kLayout = 4 * kMiB;      // a UI layout
constexpr uint64_t kScript = 16 * kMiB;     // a runner script
constexpr uint64_t kReplay = 64 * kMiB;     // a replay file (a steady hour of play is a few kB)
constexpr uint64_t kWindowPlacement = 1024; // window.txt: one short line
}  // namespace readlimit

enum class ReadStatus { Ok, Missing, TooLarge, Failed };

// Reads the whole file at path into out when it holds at most limit bytes. Otherwise out is left
// empty and reason (when given) says why, naming the path: "cannot open ...", "... is 1073741824
// bytes, more than the 8388608 such a file may have".
ReadStatus readFileWithin(const std::string& path, uint64_t limit, std::vector<uint8_t>& out,
                          std::string* reason = nullptr);
ReadStatus readFileWithin(const std::string& path, uint64_t limit, std::string& out, std::string* reason = nullptr);

}  // namespace qe
