#include "server/rate_limit.h"

#include <algorithm>

namespace Server {
namespace {
// Past this many keys the full buckets are dropped (a full bucket is the same as none).
constexpr size_t kMostBuckets = 200000;
}  // namespace

bool RateLimiter::Take(const std::string& key, RateRule rule, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kMostBuckets) {
    std::erase_if(buckets_, [&](const auto& entry) {
      return now - entry.second.updated > rule.refill * rule.burst;
    });
    if (buckets_.size() >= kMostBuckets) buckets_.clear();
  }
  auto [found, fresh] = buckets_.try_emplace(key, Bucket{double(rule.burst), now});
  Bucket& bucket = found->second;
  if (!fresh) {
    double refilled = std::chrono::duration<double>(now - bucket.updated) /
                      std::chrono::duration<double>(rule.refill);
    bucket.tokens = std::min<double>(rule.burst, bucket.tokens + refilled);
    bucket.updated = now;
  }
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

}  // namespace Server
