// The decode pool on real threads; this program is built with ThreadSanitizer, so a data race
// between the work, the waiting thread and the pool's own bookkeeping fails it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/gfx/DecodePool.h"

namespace {

using qe::DecodePool;

TEST(DecodePool, EveryJobRunsOnceAndWhatItWroteIsSeenOnceItIsDone) {
    for (unsigned workers : {0u, 1u, 2u, 4u}) {
        SCOPED_TRACE(workers);
        DecodePool pool(workers);
        EXPECT_EQ(pool.workerCount(), workers);
        constexpr int kJobs = 64;
        std::vector<int> slots(kJobs, 0);  // plain ints: only the job's own thread writes each
        std::atomic<int> runs{0};
        std::vector<DecodePool::JobPtr> jobs;
        for (int i = 0; i < kJobs; ++i)
            jobs.push_back(pool.submit([&slots, &runs, i] {
                slots[size_t(i)] = i * i;
                runs.fetch_add(1);
            }));
        // Wait from the back, so with workers some jobs are taken over by this thread.
        for (int i = kJobs - 1; i >= 0; --i) {
            pool.wait(jobs[size_t(i)]);
            ASSERT_TRUE(jobs[size_t(i)]->done());
            EXPECT_EQ(slots[size_t(i)], i * i);
        }
        EXPECT_EQ(runs.load(), kJobs);
        EXPECT_FALSE(pool.runQueuedJob());  // nothing left
    }
}

TEST(DecodePool, WaitingOnAJobNoWorkerStartedRunsItOnTheWaitingThread) {
    DecodePool pool(1);
    std::atomic<bool> release{false};
    auto blocker = pool.submit([&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::thread::id ranOn;
    auto queued = pool.submit([&] { ranOn = std::this_thread::get_id(); });
    pool.wait(queued);  // the only worker is busy: this thread runs it rather than waiting behind
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(blocker->done());
    release.store(true);
    pool.wait(blocker);
    EXPECT_TRUE(blocker->done());
}

// A bounded wait gives the workers time and takes none of their work: a job that is still running
// or still queued is left where it is, and the wait says whether the job is done.
TEST(DecodePool, ABoundedWaitNeverRunsTheJobAndTellsWhetherItFinished) {
    DecodePool pool(1);
    std::atomic<bool> release{false};
    auto blocker = pool.submit([&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::atomic<bool> ran{false};
    auto queued = pool.submit([&] { ran.store(true); });
    EXPECT_FALSE(pool.waitFor(blocker, std::chrono::milliseconds(2)));
    EXPECT_FALSE(pool.waitFor(queued, std::chrono::milliseconds(2)));
    EXPECT_FALSE(ran.load()) << "the queued job stays with the worker";
    release.store(true);
    EXPECT_TRUE(pool.waitFor(queued, std::chrono::minutes(1)));
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(pool.waitFor(blocker, std::chrono::microseconds(0))) << "done: no wait at all";

    DecodePool none(0);
    auto never = none.submit([&] { ran.store(false); });
    EXPECT_FALSE(none.waitFor(never, std::chrono::milliseconds(1)));
    EXPECT_TRUE(ran.load()) << "without workers a bounded wait does not time-slice either";
    none.wait(never);
}

TEST(DecodePool, WithoutWorkersJobsRunInOrderOnlyWhenTimeSliced) {
    DecodePool pool(0);
    std::vector<int> order;
    auto a = pool.submit([&] { order.push_back(1); });
    auto b = pool.submit([&] { order.push_back(2); });
    EXPECT_FALSE(a->done());
    EXPECT_TRUE(pool.runQueuedJob());
    EXPECT_TRUE(a->done());
    EXPECT_FALSE(b->done());
    pool.wait(b);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(DecodePool, TheWorkIsLetGoOnceItRanAndAPoolGoingAwayDropsWhatNoOneStarted) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    std::atomic<int> runs{0};
    DecodePool::JobPtr dropped;
    {
        DecodePool pool(0);
        auto job = pool.submit([keep = std::move(held), &runs] { runs.fetch_add(*keep); });
        pool.wait(job);
        EXPECT_EQ(runs.load(), 7);
        EXPECT_TRUE(watch.expired());  // the job handle no longer holds what the work captured
        dropped = pool.submit([&runs] { runs.fetch_add(100); });
    }
    EXPECT_TRUE(dropped->done());
    EXPECT_EQ(runs.load(), 7);
}

TEST(DecodePool, FinishingAllLeavesNoJobQueuedOrRunningIncludingOnesQueuedMeanwhile) {
    for (unsigned workers : {0u, 1u, 3u}) {
        SCOPED_TRACE(workers);
        DecodePool pool(workers);
        std::atomic<int> runs{0};
        std::vector<DecodePool::JobPtr> jobs;
        for (int i = 0; i < 12; ++i)
            jobs.push_back(pool.submit([&runs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                runs.fetch_add(1);
            }));
        // A job that queues another as it ends, as a picture save chains the next one.
        DecodePool::JobPtr chained;
        std::atomic<bool> queued{false};
        jobs.push_back(pool.submit([&] {
            chained = pool.submit([&runs] { runs.fetch_add(1); });
            queued.store(true);
        }));
        pool.finishAll();
        EXPECT_EQ(runs.load(), 13);
        for (const auto& job : jobs) EXPECT_TRUE(job->done());
        ASSERT_TRUE(queued.load());
        EXPECT_TRUE(chained->done());
        EXPECT_FALSE(pool.runQueuedJob());
    }
}

TEST(DecodePool, TheSharedPoolHasAtLeastTwoWorkersWhereThreadsExist) {
    EXPECT_GE(DecodePool::defaultWorkerCount(), 2u);
    EXPECT_LE(DecodePool::defaultWorkerCount(), 4u);
    EXPECT_EQ(DecodePool::shared().workerCount(), DecodePool::defaultWorkerCount());
}

}  // namespace
