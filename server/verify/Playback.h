#pragma once
// Plays one replay file back with the game binary (headless, undrawn, --replay) in a private
// temporary folder made for it alone and removed after, bounded by ChildLimits, and says what came of
// it: the report's outcome, the game's refusal with its one line, or the failure of the playback
// itself (a crash, a limit reached, no report).
#include <atomic>
#include <string>

#include "server/verify/ChildProcess.h"

namespace records {

struct PlaybackSetup {
    std::string gameBinary;
    std::string resources;
    ChildLimits limits;
};

struct Playback {
    enum class Kind {
        Played,      // the game played it through and reported the outcome below
        Refused,     // the game would not play it (status 2): refusal holds its line
        Failed,      // the playback went wrong: crashed, reached a limit, wrote no report
        Unavailable  // this verifier could not play anything (no temporary folder, no binary): not the file's fault
    };
    Kind kind = Kind::Failed;
    // Played
    long long score = 0;
    long long endFrame = 0;
    long long digestsChecked = 0;
    long long divergedAt = -1;
    bool handedOver = false;
    // Refused: the game's line; Failed or Unavailable: what went wrong, for the log
    std::string refusal;
    std::string why;
};

// Removes the temporary folders of verifiers that were killed before they could (any on this machine).
void removeAbandonedFolders();

Playback playBack(const std::string& file, const PlaybackSetup& setup, const std::atomic<bool>* stop = nullptr);

}  // namespace records
