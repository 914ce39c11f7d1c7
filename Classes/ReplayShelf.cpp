/*
 * Keeps finished runs as numbered files, with the folder itself as the only index: a replay's
 * number comes from its file name and its score from the file's header. WriteReplay takes the next
 * free number and goes through writeWhole. PruneReplays reads the folder back with ListKeptReplays
 * to choose what stays, while RemoveUncommittedReplays goes by names alone. The one piece of
 * shared state is recordTarget, which has to be set before WriteReplay for the extra copy to be
 * made.
 */
#include "ReplayShelf.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/base/FileUtils.h"
#include "GameLogTags.h"
#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace tq {
namespace {

std::string recordTarget;

// The largest number runNumber can read back; a file with a tenth digit would be invisible to
// every listing here.
const int kLastReplayNumber = 999999999;

// Temporaries start with this, so no listing takes one for a replay.
const char kTemporaryPrefix[] = ".run-";

// Returns 0 for "not a replay", so numbering starts at 1 and run-0.qmr does not count. Leading
// zeros pass: run-007.qmr gives 7, so deletions use the name found in the folder, not one rebuilt
// by fileFor.
int runNumber(const std::string& name) {
    const std::string prefix = "run-", suffix = ".qmr";
    // The size test comes first so the subtraction for the suffix cannot wrap; "run-.qmr", 8
    // characters with nothing between, is refused.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Nine digits fit an int, and the digits-only test shuts out the signs and spaces atoi would
    // accept.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(digits.c_str());
}

std::string fileFor(int number) { return "run-" + std::to_string(number) + ".qmr"; }

// A missing or empty folder gives 0, so the first replay becomes run-1.qmr. Gaps are not filled:
// with 1, 2 and 7 present the answer is 7.
int highestIn(const std::string& folder) {
    int last = 0;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) last = std::max(last, runNumber(e.path().filename().string()));
    return last;
}

bool write(const std::string& path, const qe::Recording& recording) {
    std::string error;
    if (qe::writeRecordingFile(path, recording, error)) return true;
    QE_LOGW(gamelog::kReplay, "%s; the run is not kept", error.c_str());
    return false;
}

// write may take only part of the buffer: if 4096 of 10000 bytes go out, the next call starts at
// 4096 with 5904 left. A return of 0 counts as failure, or the loop could spin forever.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The rename itself reaches the disk only with its folder.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The temporary is made by mkostemp (O_EXCL: a name planted there, symlink or not, is never opened).
bool writeWhole(const std::string& folder, const std::string& name, const qe::Recording& recording) {
    std::string bytes = qe::encodeRecording(recording);
    // run-12.qmr becomes .run-12.qmr.XXXXXX: substr(4) drops "run-", which the prefix brings back
    // behind a dot. It lies in the same folder as the final name because rename cannot cross file
    // systems.
    std::string temporary = folder + kTemporaryPrefix + name.substr(4) + ".XXXXXX";
    // mkostemp fills in the X's in place, so from here temporary holds the real path that rename
    // and unlink need.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        QE_LOGW(gamelog::kReplay, "cannot create a temporary in %s: %s; the run is not kept", folder.c_str(),
                std::strerror(errno));
        return false;
    }
    // The data must be on the disk before the rename, or a power cut could leave the final name on
    // an incomplete file.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Taken before close can overwrite errno, so a failed write or flush is logged with its own
    // reason.
    int error = errno;
    // close stands first in the condition so that the descriptor is released even when the write
    // failed.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), (folder + name).c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        QE_LOGW(gamelog::kReplay, "cannot write %s%s: %s; the run is not kept", folder.c_str(), name.c_str(),
                std::strerror(error));
        return false;
    }
    syncFolder(folder);
    return true;
}

void deleteReplayFile(const std::string& folder, const std::string& file, const char* why) {
    std::error_code ec;
    fs::remove(folder + file, ec);
    if (ec) QE_LOGW(gamelog::kReplay, "cannot delete %s%s: %s", folder.c_str(), file.c_str(), ec.message().c_str());
    else if (why) QE_LOGI(gamelog::kReplay, "deleted %s%s: %s", folder.c_str(), file.c_str(), why);
}

}  // namespace

std::string ReplayFolder() { return qe::FileUtils::getInstance().getWritablePath() + "replays/"; }

std::vector<KeptReplay> ListKeptReplays() {
    std::vector<KeptReplay> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(ReplayFolder(), ec)) {
        std::string name = e.path().filename().string();
        // The name is tested before the file is opened, so temporaries and foreign files are never
        // decoded.
        int number = runNumber(name);
        if (number == 0) continue;
        // Read within the replay size limit: a huge file in the folder is skipped by its size alone.
        qe::RecordingDecodeResult read = qe::readRecordingFile(e.path().string());
        long long score = 0;
        if (!read.ok || !read.recording.integer("score", score)) {
            QE_LOGW(gamelog::kReplay, "skipping %s: %s", name.c_str(), read.ok ? "it has no score" : read.error.c_str());
            continue;
        }
        out.push_back({number, int(score), name});
    }
    // Directory order is unspecified, and PruneReplays relies on ascending numbers.
    std::sort(out.begin(), out.end(), [](const KeptReplay& a, const KeptReplay& b) { return a.number < b.number; });
    return out;
}

std::string WriteReplay(const qe::Recording& recording, int numberedAbove) {
    if (!recordTarget.empty()) {
        bool folder = recordTarget.back() == '/';
        if (folder) {
            std::error_code ec;
            fs::create_directories(recordTarget, ec);
        }
        // The target has its own numbering: it may get run-5.qmr while the replay folder gets
        // run-31.qmr.
        std::string path = folder ? recordTarget + fileFor(highestIn(recordTarget) + 1) : recordTarget;
        if (write(path, recording)) QE_LOGI(gamelog::kReplay, "recorded the run into %s", path.c_str());
    }
    std::string folder = ReplayFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        QE_LOGW(gamelog::kReplay, "cannot make %s: %s; the run is not kept", folder.c_str(), ec.message().c_str());
        return "";
    }
    // Names hold up to nine digits; a save edited to name more leaves no number to take.
    int last = std::max(highestIn(folder), std::max(numberedAbove, 0));
    // With 31 the highest in the folder and numberedAbove 40, the run becomes run-41.qmr. Testing
    // before the addition also keeps last + 1 from overflowing.
    if (last >= kLastReplayNumber) {
        QE_LOGW(gamelog::kReplay, "no replay number is left above %d; the run is not kept", last);
        return "";
    }
    std::string name = fileFor(last + 1);
    return writeWhole(folder, name, recording) ? name : "";
}

// Works only on what ListKeptReplays could read, so a damaged replay is neither counted nor
// deleted here.
void PruneReplays(const std::set<int>& keep) {
    std::vector<KeptReplay> kept = ListKeptReplays();
    std::set<int> stays = keep;
    // With 25 replays this starts at index 5 and marks the last 20; the size test keeps the
    // unsigned subtraction from wrapping when there are fewer.
    for (size_t i = kept.size() > size_t(kReplaysKeptLast) ? kept.size() - kReplaysKeptLast : 0; i < kept.size(); ++i)
        stays.insert(kept[i].number);
    std::vector<KeptReplay> best = kept;
    // The stable sort leaves equal scores in number order, which is what puts the earlier run
    // first.
    std::stable_sort(best.begin(), best.end(), [](const KeptReplay& a, const KeptReplay& b) { return a.score > b.score; });
    for (size_t i = 0; i < best.size() && i < size_t(kReplaysKeptBest); ++i) stays.insert(best[i].number);
    std::string folder = ReplayFolder();
    for (const KeptReplay& r : kept)
        if (!stays.count(r.number)) deleteReplayFile(folder, r.file, nullptr);
}

void RemoveUncommittedReplays(int lastCommitted, const std::set<int>& keep) {
    std::string folder = ReplayFolder();
    std::error_code ec;
    // Names are gathered before anything is deleted, as removing entries during a directory walk
    // may upset the walk.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    for (const std::string& name : names) {
        if (name.compare(0, sizeof kTemporaryPrefix - 1, kTemporaryPrefix) == 0) {
            deleteReplayFile(folder, name, "a replay left half-written");
            continue;
        }
        int number = runNumber(name);
        // With lastCommitted 12 and keep holding 14, run-13.qmr goes while run-12.qmr and
        // run-14.qmr stay.
        if (number > 0 && lastCommitted >= 0 && number > lastCommitted && !keep.count(number))
            deleteReplayFile(folder, name, "its run was never saved");
    }
}

void SetRecordTarget(const std::string& target) { recordTarget = target; }

int ReplayNumber(const std::string& file) { return runNumber(file); }

std::string ReplayFile(int number) { return fileFor(number); }

}  // namespace tq
