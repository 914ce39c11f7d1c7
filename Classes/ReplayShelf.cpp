#include "ReplayShelf.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "engine/base/FileUtils.h"
#include "GameLogTags.h"
#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace tq {
namespace {

std::string recordTarget;

int runNumber(const std::string& name) {
    const std::string prefix = "run-", suffix = ".qmr";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(digits.c_str());
}

std::string fileFor(int number) { return "run-" + std::to_string(number) + ".qmr"; }

// The name after the highest run-N.qmr in folder.
std::string nextFile(const std::string& folder) {
    int last = 0;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) last = std::max(last, runNumber(e.path().filename().string()));
    return fileFor(last + 1);
}

bool write(const std::string& path, const qe::Recording& recording) {
    std::string error;
    if (qe::writeRecordingFile(path, recording, error)) return true;
    QE_LOGW(gamelog::kReplay, "%s; the run is not kept", error.c_str());
    return false;
}

void prune(const std::string& folder) {
    std::vector<KeptReplay> kept = ListKeptReplays();
    std::set<int> keep;
    for (size_t i = kept.size() > size_t(kReplaysKeptLast) ? kept.size() - kReplaysKeptLast : 0; i < kept.size(); ++i)
        keep.insert(kept[i].number);
    std::vector<KeptReplay> best = kept;
    std::stable_sort(best.begin(), best.end(), [](const KeptReplay& a, const KeptReplay& b) { return a.score > b.score; });
    for (size_t i = 0; i < best.size() && i < size_t(kReplaysKeptBest); ++i) keep.insert(best[i].number);
    for (const KeptReplay& r : kept) {
        if (keep.count(r.number)) continue;
        std::error_code ec;
        fs::remove(folder + r.file, ec);
        if (ec) QE_LOGW(gamelog::kReplay, "cannot delete %s: %s", r.file.c_str(), ec.message().c_str());
    }
}

}  // namespace

std::string ReplayFolder() { return qe::FileUtils::getInstance().getWritablePath() + "replays/"; }

std::vector<KeptReplay> ListKeptReplays() {
    std::vector<KeptReplay> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(ReplayFolder(), ec)) {
        std::string name = e.path().filename().string();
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
    std::sort(out.begin(), out.end(), [](const KeptReplay& a, const KeptReplay& b) { return a.number < b.number; });
    return out;
}

std::string KeepReplay(const qe::Recording& recording) {
    if (!recordTarget.empty()) {
        bool folder = recordTarget.back() == '/';
        if (folder) {
            std::error_code ec;
            fs::create_directories(recordTarget, ec);
        }
        std::string path = folder ? recordTarget + nextFile(recordTarget) : recordTarget;
        if (write(path, recording)) QE_LOGI(gamelog::kReplay, "recorded the run into %s", path.c_str());
    }
    std::string folder = ReplayFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        QE_LOGW(gamelog::kReplay, "cannot make %s: %s; the run is not kept", folder.c_str(), ec.message().c_str());
        return "";
    }
    std::string name = nextFile(folder);
    if (!write(folder + name, recording)) return "";
    prune(folder);
    return name;
}

void SetRecordTarget(const std::string& target) { recordTarget = target; }

int ReplayNumber(const std::string& file) { return runNumber(file); }

std::string ReplayFile(int number) { return fileFor(number); }

}  // namespace tq
