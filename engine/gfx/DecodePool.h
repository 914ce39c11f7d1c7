#pragma once
// A small pool of worker threads for picture decoding. Jobs run in the order they were queued;
// waiting on a job that no worker has started yet runs it on the waiting thread at once, so a
// frame that needs a picture never waits behind the rest of the queue. With no workers (a browser
// build without threads) nothing runs until the owner time-slices with runQueuedJob() or waits.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qe {

class DecodePool {
public:
    class Job {
    public:
        // True once the work has returned (or was dropped by the pool's destructor); everything the
        // work wrote is then visible to the caller.
        bool done() const { return state_.load(std::memory_order_acquire) == kDone; }

    private:
        friend class DecodePool;
        enum State { kQueued, kRunning, kDone };
        std::atomic<int> state_{kQueued};
        std::function<void()> work_;
    };
    using JobPtr = std::shared_ptr<Job>;

    explicit DecodePool(unsigned workers);
    // Drops the jobs no worker has started (they count as done) and joins the workers.
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    JobPtr submit(std::function<void()> work);
    // Returns once the job is done; runs it here if it has not started.
    void wait(const JobPtr& job);
    // Waits at most `limit` for the job and never runs it here: the caller gives the workers time,
    // it does not take their work. True once the job is done.
    bool waitFor(const JobPtr& job, std::chrono::microseconds limit);
    // Runs the oldest queued job on this thread; false when the queue is empty.
    bool runQueuedJob();
    // Runs every queued job here and waits for those the workers have started: all work submitted
    // so far is done (a process about to end without its teardown finishes its pictures first).
    void finishAll();
    unsigned workerCount() const { return static_cast<unsigned>(threads_.size()); }

    // The process-wide pool: one worker per core but one, at least 2 and at most 4; none where the
    // platform has no threads.
    static DecodePool& shared();
    static unsigned defaultWorkerCount();

private:
    void workerLoop();
    void run(const JobPtr& job);

    std::mutex mutex_;
    std::condition_variable wake_;      // a job was queued, or the pool is stopping
    std::condition_variable finished_;  // a job is done
    std::deque<JobPtr> queue_;
    unsigned running_ = 0;  // jobs started and not yet done
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace qe
