#pragma once
// The replays the game keeps: every finished run is written to <writable>/replays/run-N.qmr (N counts
// up from the highest number there), and of all of them the 10 with the best scores (the earlier run
// first among equals) and the 20 latest stay; the others are deleted. Every file is written through a
// temporary renamed into place. A folder or file that cannot be written is logged and play goes on.
#include <string>
#include <vector>

#include "engine/base/Recording.h"

namespace tq {

const int kReplaysKeptBest = 10;
const int kReplaysKeptLast = 20;

// The folder, ending with '/'.
std::string ReplayFolder();
// Writes the run's replay and prunes the folder; the file name in the folder ("" when it could not be
// written). Also writes the run to the --record target.
std::string KeepReplay(const qe::Recording& recording);

// --record: a file gets the last run of the session; a folder (ending with '/') gets every run as
// run-N.qmr, N after the highest there. Empty: nothing beyond the replay folder.
void SetRecordTarget(const std::string& target);

// N of "run-N.qmr", 0 for any other name.
int ReplayNumber(const std::string& file);
// The file name of replay N.
std::string ReplayFile(int number);

// A kept replay: its number, score and file name.
struct KeptReplay {
    int number = 0;
    int score = 0;
    std::string file;
};
// The replays in the folder, by number; files that are not replays of this shape are skipped.
std::vector<KeptReplay> ListKeptReplays();

}  // namespace tq
