#pragma once
// A recorded stretch of play: named header values, the frame time of every frame, the touches that
// reached the recorded scene before each frame (design points), and check values every so many
// frames. The file layout is in docs/formats.md ("Replay file"); decoding refuses anything that is not
// exactly such a file (wrong magic or layout version, a length past the end, a checksum that does not
// match, bytes after the end, a time or position that is not a number), with one line saying why.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qe {

struct RecordedTouch {
    enum class Phase : uint8_t { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };
    uint32_t frame = 0;  // delivered before this frame ran (0 is the first recorded frame)
    Phase phase = Phase::Began;
    int32_t id = 0;
    float x = 0, y = 0;
};

struct Recording {
    // What the recording's content means; the reader compares it with its own (the engine does not).
    uint32_t contentVersion = 0;
    // In the order set; keys are non-empty, without '=' or a line break; values without a line break.
    std::vector<std::pair<std::string, std::string>> header;
    std::vector<float> frameTimes;
    std::vector<RecordedTouch> touches;  // by frame, in delivery order
    std::vector<uint64_t> checks;        // the caller's check values, in order

    // The value under key, or fallback.
    std::string value(const std::string& key, const std::string& fallback = "") const;
    // Whole number under key; false when absent or not a whole number.
    bool integer(const std::string& key, long long& out) const;
    // Replaces or appends.
    void set(const std::string& key, const std::string& value);
};

// Bytes of the file.
std::string encodeRecording(const Recording& recording);

struct RecordingDecodeResult {
    bool ok = false;
    Recording recording;
    std::string error;  // e.g. "its checksum does not match (damaged)"
};
RecordingDecodeResult decodeRecording(const std::string& bytes);

// Writes the file through a temporary beside it that is renamed into place, so a reader never sees
// half a file and a crash leaves the old one; false with a reason when it cannot.
bool writeRecordingFile(const std::string& path, const Recording& recording, std::string& error);
// Reads and decodes; a missing or unreadable file is an error as well.
RecordingDecodeResult readRecordingFile(const std::string& path);

// CRC-32 (the polynomial of zip and PNG) of bytes.
uint32_t crc32(const std::string& bytes);

}  // namespace qe
