#pragma once
// A submitted replay file as the service reads it before queueing: its size, whether it parses, its
// gameplay version and starting state, what it claims (score and last frame), and its identity.
#include <cstdint>
#include <string>

namespace records {

struct RunFile {
    // "" when the run can be queued, else the reason it is refused at once: too_large, damaged,
    // gameplay_version or start_state.
    std::string refusal;
    std::string detail;   // a sentence saying why, for the log
    // Hex SHA-256 of the file without its "build" and "at" header lines (see runIdentity); of the
    // raw bytes when the file does not parse.
    std::string hash;
    int claimedScore = 0;
    int claimedEndFrame = 0;
};

RunFile readRunFile(const std::string& bytes);

}  // namespace records
