#include "server/api/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace records {

RateLimiter::RateLimiter(double perSecond, double burstSeconds, size_t maxKeys)
    : perSecond_(std::max(perSecond, 0.001)), capacity_(std::max(1.0, perSecond_ * burstSeconds)),
      maxKeys_(std::max<size_t>(maxKeys, 1)) {}

int RateLimiter::take(const std::string& key, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (now - lastSweep_ > std::chrono::seconds(10) || buckets_.size() >= maxKeys_) forgetQuiet(now);
    auto [it, fresh] = buckets_.try_emplace(key);
    Bucket& b = it->second;
    if (fresh) {
        b.tokens = capacity_;
    } else {
        const double elapsed = std::chrono::duration<double>(now - b.updated).count();
        b.tokens = std::min(capacity_, b.tokens + std::max(0.0, elapsed) * perSecond_);
    }
    b.updated = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    return std::max(1, int(std::ceil((1 - b.tokens) / perSecond_)));
}

// A bucket that has been refilling long enough to be full again is the same as no bucket.
void RateLimiter::forgetQuiet(Clock::time_point now) {
    lastSweep_ = now;
    const auto full = std::chrono::duration<double>(capacity_ / perSecond_ + 1);
    for (auto it = buckets_.begin(); it != buckets_.end();)
        it = now - it->second.updated > full ? buckets_.erase(it) : std::next(it);
    // Still too many (a flood of addresses): drop the fullest, who lose nothing by it.
    while (buckets_.size() >= maxKeys_) {
        auto fullest = std::max_element(buckets_.begin(), buckets_.end(),
                                        [](const auto& a, const auto& b) { return a.second.tokens < b.second.tokens; });
        buckets_.erase(fullest);
    }
}

}  // namespace records
