/*
 * Runs queued jobs on worker threads and on threads that wait for them. submit queues a job; a
 * worker, wait or runQueuedJob takes it out, marks it running and counts it in running_ under
 * mutex_, then passes it to run with the lock released. run marks it done and signals finished_.
 * Because taking and marking share one lock, a job runs once, whoever gets to it first.
 */
#include "engine/gfx/DecodePool.h"

#include <algorithm>

namespace qe {

DecodePool::DecodePool(unsigned workers) {
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { workerLoop(); });
}

// Jobs still queued are dropped without running, yet marked done; jobs already running are
// finished, since join waits for them.
DecodePool::~DecodePool() {
    std::deque<JobPtr> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    for (const JobPtr& job : dropped) {
        job->work_ = nullptr;
        job->state_.store(Job::kDone, std::memory_order_release);
    }
}

DecodePool::JobPtr DecodePool::submit(std::function<void()> work) {
    auto job = std::make_shared<Job>();
    job->work_ = std::move(work);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(job);
    }
    wake_.notify_one();
    return job;
}

void DecodePool::run(const JobPtr& job) {
    job->work_();
    // The work may hold what refers back to the job; let it go now.
    job->work_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored under mutex_: otherwise a waiter could find the job unfinished, miss the notify
        // that follows and sleep on.
        job->state_.store(Job::kDone, std::memory_order_release);
        --running_;
    }
    finished_.notify_all();
}

void DecodePool::wait(const JobPtr& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A job no worker has taken is run right here, so waiting works with zero workers too.
    if (job->state_.load(std::memory_order_relaxed) == Job::kQueued) {
        auto it = std::find(queue_.begin(), queue_.end(), job);
        if (it != queue_.end()) {
            queue_.erase(it);
            job->state_.store(Job::kRunning, std::memory_order_relaxed);
            ++running_;
            lock.unlock();
            run(job);
            return;
        }
    }
    finished_.wait(lock, [&] { return job->done(); });
}

// Only waits, unlike wait: a job still queued is not taken over and may run out the limit.
bool DecodePool::waitFor(const JobPtr& job, std::chrono::microseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, limit, [&] { return job->done(); });
}

bool DecodePool::runQueuedJob() {
    JobPtr job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return false;
        job = std::move(queue_.front());
        queue_.pop_front();
        job->state_.store(Job::kRunning, std::memory_order_relaxed);
        ++running_;
    }
    run(job);
    return true;
}

void DecodePool::finishAll() {
    for (;;) {
        while (runQueuedJob()) {
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // running_ would count the caller's own job as well, so calling this from inside a job
        // would never return.
        finished_.wait(lock, [&] { return running_ == 0; });
        // A job may have queued another meanwhile.
        if (queue_.empty()) return;
    }
}

void DecodePool::workerLoop() {
    for (;;) {
        JobPtr job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            job->state_.store(Job::kRunning, std::memory_order_relaxed);
            ++running_;
        }
        run(job);
    }
}

unsigned DecodePool::defaultWorkerCount() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 0;
#else
    unsigned cores = std::thread::hardware_concurrency();
    // One core, or 0 for unknown, gives 2 workers, 4 cores give 3, and 8 give 4.
    return std::clamp(cores > 1 ? cores - 1 : 1u, 2u, 4u);
#endif
}

DecodePool& DecodePool::shared() {
    static DecodePool pool(defaultWorkerCount());
    return pool;
}

}  // namespace qe
