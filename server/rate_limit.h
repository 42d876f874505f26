#pragma once
// Token buckets keyed by text ("report/user/12", "guest/address/10.0.0.5"): a burst is allowed,
// then one more each refill period. Kept in memory and bounded.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Server {

struct RateRule {
  int burst;
  std::chrono::seconds refill;  // one more allowed after each of these
};

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  // Takes one from the bucket of `key`; false when it is empty.
  bool Take(const std::string& key, RateRule rule, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point updated{};
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace Server
