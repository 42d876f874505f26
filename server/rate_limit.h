#pragma once
// Token buckets keyed by text ("report/user/12", "guest/address/10.0.0.5"): a burst is allowed,
// then one more each refill period. A bucket is kept as the time it will be full again; each
// take moves that time one refill later, and a take that would move it past a burst's worth of
// refills ahead is refused. Two stores behind one interface: this process's memory (one server on
// a SQLite file) and the database (several servers on one PostgreSQL share a bucket).

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Server {

class Database;

struct RateRule {
  int burst;
  std::chrono::seconds refill;  // one more allowed after each of these
};

class RateLimiter {
 public:
  // Wall time: servers on several machines agree on it, a steady clock of one process does not.
  using Clock = std::chrono::system_clock;
  virtual ~RateLimiter() = default;

  // Takes one from the bucket of `key`; false when it is empty.
  bool Take(const std::string& key, RateRule rule, Clock::time_point now = Clock::now()) {
    return rule.burst >= 1 && TakeAt(key, rule, now);
  }

 private:
  virtual bool TakeAt(const std::string& key, RateRule rule, Clock::time_point now) = 0;
};

// Bounded: past a number of keys the full buckets are dropped (a full bucket is the same as none).
class MemoryRateLimiter final : public RateLimiter {
 private:
  bool TakeAt(const std::string& key, RateRule rule, Clock::time_point now) override;

  std::mutex mutex_;
  std::unordered_map<std::string, Clock::time_point> full_at_;
};

// Each take is one atomic statement on a connection of the limiter's own, outside any request's
// transaction, so a bucket's row is locked only for that statement. Full buckets are swept now
// and then. A take that the database cannot record is let through (the database logs why): the
// write it guards needs the same database.
class DatabaseRateLimiter final : public RateLimiter {
 public:
  explicit DatabaseRateLimiter(std::unique_ptr<Database> connection);
  ~DatabaseRateLimiter() override;

 private:
  bool TakeAt(const std::string& key, RateRule rule, Clock::time_point now) override;

  std::unique_ptr<Database> db_;
  const std::string take_sql_;
  std::chrono::steady_clock::time_point next_sweep_{};
};

}  // namespace Server
