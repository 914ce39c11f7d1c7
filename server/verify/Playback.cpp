/*
 * Plays one replay file through the game binary and sorts what happened into one of the Playback
 * kinds. playBack writes the bytes into a fresh folder, runs the child there with a small
 * environment of its own, and reads the answer from the child's files: the JSON report after
 * status 0, the refusal line in its output after status 2. A Playback starts out as Failed, so a
 * path that sets no kind counts as a failed playback. The folder goes when playBack returns;
 * removeAbandonedFolders clears those whose process died first.
 */
#include "server/verify/Playback.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace records {
namespace {

namespace fs = std::filesystem;

// What is read back of the child's files: a report is a few kilobytes, the game's refusal one line.
constexpr size_t kReportCap = 1 << 20;
// A refusal line that starts beyond the first 64 KiB of output is not found, and the playback then
// counts as Failed.
constexpr size_t kOutputCap = 64 << 10;
const char kRefusal[] = "cannot play the replay ";

// PrivateFolder builds its names from this and removeAbandonedFolders expects the process id right
// after it, so the two must change together.
const char kFolderPrefix[] = "qm-verify-";

fs::path temporaryBase() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : base;
}

// Each playback's own folder, named after the verifier's process so that one left by a killed
// verifier can be told from a live one's.
class PrivateFolder {
public:
    PrivateFolder() {
        // mkdtemp overwrites the X's in place, so the pattern has to be a mutable string; path_
        // stays empty when it fails, which is what made() tests.
        std::string pattern = (temporaryBase() / (kFolderPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
        // mkdtemp makes it exclusively, readable by this account alone.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool made() const { return !path_.empty(); }
    std::string file(const char* name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool writeNew(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take just part of the bytes, so the loop carries on from done. close is checked
    // too, as some file systems report a failed write there.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return close(fd) == 0 && done == bytes.size();
}

// A file that cannot be opened gives an empty string, since gcount is then 0; a longer file is cut
// at cap without notice.
std::string readCapped(const std::string& path, size_t cap) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(cap, '\0');
    in.read(bytes.data(), std::streamsize(cap));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// The child's environment: nothing of the service's own (no secrets, no database address).
std::vector<std::string> childEnvironment(const std::string& home) {
    std::vector<std::string> env = {"HOME=" + home, "TMPDIR=" + home, "PATH=/usr/bin:/bin"};
    for (const char* keep : {"LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    return env;
}

std::string refusalLine(const std::string& output) {
    size_t at = output.find(kRefusal);
    if (at == std::string::npos) return "";
    size_t end = output.find('\n', at);
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

Playback fromReport(const std::string& reportPath) {
    Playback p;
    // With exceptions turned off, malformed, empty or cut-off text parses to a discarded value,
    // which is_object turns away below.
    nlohmann::json report = nlohmann::json::parse(readCapped(reportPath, kReportCap), nullptr, false);
    if (!report.is_object() || !report.contains("replay") || !report["replay"].is_object()) {
        p.why = "the playback wrote no outcome";
        return p;
    }
    const nlohmann::json& r = report["replay"];
    for (const char* key : {"score", "end_frame", "digests_checked", "diverged_at", "handed_over"}) {
        // A value such as 12.0 or true is not an integer to the library and fails here, with kind
        // still Failed.
        if (!r.contains(key) || !r[key].is_number_integer()) {
            p.why = std::string("the playback's outcome has no ") + key;
            return p;
        }
    }
    p.kind = Playback::Kind::Played;
    p.score = r["score"].get<long long>();
    p.endFrame = r["end_frame"].get<long long>();
    p.digestsChecked = r["digests_checked"].get<long long>();
    p.divergedAt = r["diverged_at"].get<long long>();
    p.handedOver = r["handed_over"].get<long long>() == 1;
    return p;
}

std::string describe(const ChildResult& c) {
    switch (c.ended) {
    case ChildResult::Ended::Exited: return "the playback ended with status " + std::to_string(c.status);
    case ChildResult::Ended::Signalled: return std::string("the playback was ended by ") + strsignal(c.signal);
    case ChildResult::Ended::TimedOut: return "the playback ran out of time";
    case ChildResult::Ended::Stopped: return "the playback was stopped";
    case ChildResult::Ended::NotStarted: return c.error;
    }
    return "";
}

}  // namespace

void removeAbandonedFolders() {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(temporaryBase(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0) continue;
        // strtol stops at the second dash: qm-verify-4211-ab12CD gives 4211, and a name without a
        // number gives 0.
        const long pid = std::strtol(name.c_str() + std::strlen(kFolderPrefix), nullptr, 10);
        // Signal 0 sends nothing and just tests for the process. ESRCH proves it gone; EPERM means
        // it lives under another account, so its folder stays. A pid of 0 or less never reaches
        // kill, where it would address a process group.
        if (pid <= 0 || (kill(pid_t(pid), 0) != 0 && errno == ESRCH)) {
            std::error_code ignored;
            fs::remove_all(e.path(), ignored);
        }
    }
}

Playback playBack(const std::string& file, const PlaybackSetup& setup, const std::atomic<bool>* stop) {
    Playback p;
    PrivateFolder dir;
    if (!dir.made()) {
        p.kind = Playback::Kind::Unavailable;
        p.why = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return p;
    }
    const std::string replay = dir.file("run.qmr"), report = dir.file("report.json"), output = dir.file("output.log");
    if (!writeNew(replay, file)) {
        p.kind = Playback::Kind::Unavailable;
        p.why = "cannot write the run to " + dir.path();
        return p;
    }
    const std::vector<std::string> argv = {setup.gameBinary, "--headless",   "--no-render", "--replay",
                                           replay,           "--resources",  setup.resources,
                                           "--writable-dir", dir.file("data"), "--report", report};
    ChildResult child = runBounded(argv, childEnvironment(dir.path()), dir.path(), output, setup.limits, stop);
    // These outcomes say nothing about the file: as Unavailable they leave the run pending, where
    // Failed could get it refused as damaged.
    if (child.ended == ChildResult::Ended::NotStarted || child.ended == ChildResult::Ended::Stopped) {
        p.kind = Playback::Kind::Unavailable;
        p.why = describe(child);
        return p;
    }
    // Status 2 without the refusal line falls through to the end and stays Failed, with the status
    // as its reason.
    if (child.ended == ChildResult::Ended::Exited && child.status == 2) {
        p.refusal = refusalLine(readCapped(output, kOutputCap));
        if (!p.refusal.empty()) {
            p.kind = Playback::Kind::Refused;
            return p;
        }
    }
    if (child.ended == ChildResult::Ended::Exited && child.status == 0) return fromReport(report);
    p.why = describe(child);
    return p;
}

}  // namespace records
