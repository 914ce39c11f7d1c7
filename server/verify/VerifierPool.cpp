/*
 * Runs a pool of threads that take submitted runs from the store, play them back and record the
 * verdicts. Each thread loops in work: it claims a run, verify plays and judges it, and finishRun
 * stores the result under the same worker name. A run without a verdict is left to be claimed
 * again when its lease ends. The threads share the setup and the stopping flag, which also reaches
 * the child process through playBack. stop joins the threads, after which start may be called
 * again.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "server/verify/Judge.h"
#include "server/verify/Playback.h"
#include "server/verify/Verifier.h"
#include "server/verify/VerifierFlags.h"

namespace records {
namespace {

const char kTag[] = "VERIFY";
using Millis = std::chrono::milliseconds;
// An idle verifier looks at the queue again after this, doubling up to the most.
constexpr Millis kFirstNap{50}, kLongestNap{1000};

int64_t now() { return int64_t(std::time(nullptr)); }

std::string defaultName() {
    // The last byte is not offered to gethostname, so a name cut to fit still ends in a zero. A
    // result such as box:4211 becomes box:4211#0 for the first thread.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return std::string(host[0] ? host : "verifier") + ":" + std::to_string(getpid());
}

}  // namespace

struct VerifierPool::Impl {
    VerifierOptions options;
    PlaybackSetup setup;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable wake;

    // Sleeps for `nap` unless stopped first; false when stopping.
    bool rest(Millis nap) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before sleeping and after a spurious wake-up too, so a stop that
        // came earlier ends the rest at once.
        return !wake.wait_for(lock, nap, [this] { return stopping.load(); });
    }

    void verify(Store& store, const std::string& worker, const Job& job, Millis& nap);
    void work(int index);
};

void VerifierPool::Impl::verify(Store& store, const std::string& worker, const Job& job, Millis& nap) {
    Playback played = playBack(job.file, setup, &stopping);
    std::optional<Verdict> verdict = judge(job, played);
    if (!verdict) {
        // Left to its lease: claimed again (here or elsewhere) when it runs out.
        if (stopping.load()) {
            qe::log(qe::LogLevel::Info, kTag, "run %lld: stopped during its playback; it will be claimed again",
                    (long long)job.runId);
        } else if (played.kind == Playback::Kind::Unavailable) {
            qe::log(qe::LogLevel::Error, kTag, "run %lld not played back: %s", (long long)job.runId, played.why.c_str());
            // A raised nap tells work to rest before its next claim; a machine that cannot play
            // runs would otherwise claim one after another and hold them until their leases end.
            nap = kLongestNap;
        } else {
            qe::log(qe::LogLevel::Warning, kTag, "run %lld: %s; it will be tried again", (long long)job.runId,
                    played.why.c_str());
        }
        return;
    }
    if (!store.finishRun(job.runId, worker, *verdict, now())) {
        qe::log(qe::LogLevel::Warning, kTag, "run %lld: its lease ran out before its verdict; another claim decides it",
                (long long)job.runId);
        return;
    }
    if (verdict->verified)
        qe::log(qe::LogLevel::Info, kTag, "run %lld verified: score %d at frame %d", (long long)job.runId, verdict->score,
                verdict->endFrame);
    else
        qe::log(qe::LogLevel::Info, kTag, "run %lld refused: %s%s%s", (long long)job.runId, verdict->reason.c_str(),
                played.why.empty() ? "" : " (", played.why.empty() ? "" : (played.why + ")").c_str());
}

void VerifierPool::Impl::work(int index) {
    const std::string worker = options.name + "#" + std::to_string(index);
    std::unique_ptr<Store> store;
    Millis nap = kFirstNap;
    while (!stopping.load()) {
        try {
            if (!store) store = openStore(options.database);
            std::optional<Job> job = store->claimRun(worker, now(), options.leaseSeconds);
            if (job) {
                nap = kFirstNap;
                verify(*store, worker, *job, nap);
                // With nap untouched by verify, the next claim follows without a pause, as more
                // runs may be waiting.
                if (nap == kFirstNap) continue;
            }
        } catch (const StoreError& e) {
            // The database went away: open it again after a rest.
            qe::log(qe::LogLevel::Error, kTag, "%s: the database failed: %s", worker.c_str(), e.what());
            // An empty store makes the next pass open the database anew; the handler below keeps
            // the open one.
            store.reset();
            nap = kLongestNap;
        } catch (const std::exception& e) {
            qe::log(qe::LogLevel::Error, kTag, "%s: %s", worker.c_str(), e.what());
            nap = kLongestNap;
        }
        if (!rest(nap)) break;
        // An idle thread rests 50, 100, 200, 400, 800 and then 1000 ms; after an error it stays at
        // 1000 until it claims a run.
        nap = std::min(nap * 2, kLongestNap);
    }
}

VerifierPool::VerifierPool(VerifierOptions options) : impl_(std::make_unique<Impl>()) {
    if (options.name.empty()) options.name = defaultName();
    impl_->setup.gameBinary = options.gameBinary;
    impl_->setup.resources = options.resources;
    impl_->setup.limits.cpuSeconds = options.cpuSeconds;
    impl_->setup.limits.memoryMiB = options.memoryMiB;
    impl_->setup.limits.wallSeconds = options.wallSeconds;
    // Moved last, since the lines above still read options. The limit fileMiB has no option here
    // and keeps its ChildLimits default.
    impl_->options = std::move(options);
}

VerifierPool::~VerifierPool() { stop(); }

void VerifierPool::start() {
    Impl& d = *impl_;
    if (!d.threads.empty()) return;
    if (access(d.options.gameBinary.c_str(), X_OK) != 0)
        throw std::runtime_error("the verifiers cannot run the game binary " + d.options.gameBinary);
    std::error_code ec;
    if (!std::filesystem::is_directory(d.options.resources, ec))
        throw std::runtime_error("the verifiers' resources folder " + d.options.resources + " is not a folder");
    const std::string problem = verifierOptionsProblem(d.options);
    if (!problem.empty()) throw std::runtime_error(problem);
    removeAbandonedFolders();
    // Must come before the threads: after an earlier stop the flag is still set, and they would
    // leave their loop at once.
    d.stopping = false;
    for (int i = 0; i < d.options.threads; ++i) d.threads.emplace_back([&d, i] { d.work(i); });
    qe::log(qe::LogLevel::Info, kTag, "%d verifiers as %s", d.options.threads, d.options.name.c_str());
}

void VerifierPool::stop() {
    Impl& d = *impl_;
    {
        // Without the lock a thread could find stopping false, miss the notify before it began to
        // wait, and sleep out its whole nap.
        std::lock_guard<std::mutex> lock(d.mutex);
        d.stopping = true;
    }
    d.wake.notify_all();
    for (std::thread& t : d.threads) t.join();
    d.threads.clear();
}

}  // namespace records
