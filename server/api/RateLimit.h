#pragma once
// Rate limits: one token bucket per key (a client's address, a bearer token's hash), refilled at a
// steady rate and holding a burst. Thread-safe; memory is bounded (quiet keys are forgotten).
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace records {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double perSecond, double burstSeconds, size_t maxKeys);

    // Takes one request from key's bucket: 0 when allowed, else the whole seconds (at least 1) until
    // the bucket has one again.
    int take(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point updated;
    };
    void forgetQuiet(Clock::time_point now);

    const double perSecond_, capacity_;
    const size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastSweep_{};
};

}  // namespace records
