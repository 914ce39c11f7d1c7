#pragma once
// The replays the game keeps: every finished run is written to <writable>/replays/run-N.qmr (N counts
// up from the highest number there or named by the save), and of all of them the 10 with the best
// scores (the earlier run first among equals), the 20 latest and every one the save names stay; the
// others are deleted. A replay is written whole before the commit that counts its run, so a file the
// save does not know of is a run that never finished saving: it is removed at the next start. A
// folder or file that cannot be written is logged and play goes on.
#include <set>
#include <string>
#include <vector>

#include "engine/base/Recording.h"

namespace tq {

const int kReplaysKeptBest = 10;
const int kReplaysKeptLast = 20;

// The folder, ending with '/'.
std::string ReplayFolder();
// Writes the run's replay whole (an exclusive temporary, flushed to the disk, renamed into place, the
// folder flushed) under a number above both the highest in the folder and numberedAbove; the file
// name in the folder ("" when it could not be written). Also writes the run to the --record target.
// Nothing is deleted here: the save has not counted the run yet.
std::string WriteReplay(const qe::Recording& recording, int numberedAbove);
// Deletes the replays beyond the best, the latest and those in keep (numbers the save names); called
// once the save has committed the latest run.
void PruneReplays(const std::set<int>& keep);
// At start: deletes leftover temporaries and every replay numbered above lastCommitted that keep does
// not name (written, but the run was never committed). lastCommitted < 0 (a save from before the
// game noted it) removes only the temporaries.
void RemoveUncommittedReplays(int lastCommitted, const std::set<int>& keep);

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
