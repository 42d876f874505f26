#include "server/rate_limit.h"

#include <algorithm>

#include "server/database.h"
#include "server/shared_store.h"
#include "server/sql_dialect.h"

namespace Server {
namespace {

constexpr size_t kMostBuckets = 200000;

// ?1 key, ?2 now, ?3 the refill period, ?4 the latest full time that still allows a take, ?5
// the latest a bucket can be full (ms): a later one was written by a clock since set back (or a
// server's clock ahead), and counts as an empty bucket rather than one held up until then.
std::string TakeSql(const Database& db) {
  const std::string allowed = "b.full_ms <= CAST(?4 AS BIGINT)";
  return "INSERT INTO rate_buckets AS b (name, full_ms, taken) "
         "VALUES (?1, CAST(?2 AS BIGINT) + CAST(?3 AS BIGINT), 1) "
         "ON CONFLICT (name) DO UPDATE SET taken = CASE WHEN " +
         allowed + " THEN 1 ELSE 0 END, full_ms = CASE WHEN " + allowed + " THEN " +
         GreatestSql(db, "b.full_ms", "CAST(?2 AS BIGINT)") + " + CAST(?3 AS BIGINT) ELSE " +
         LeastSql(db, "b.full_ms", "CAST(?5 AS BIGINT)") + " END RETURNING taken";
}

}  // namespace

bool MemoryRateLimiter::TakeAt(const std::string& key, RateRule rule, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (full_at_.size() >= kMostBuckets) {
    std::erase_if(full_at_, [&](const auto& entry) { return entry.second <= now; });
    if (full_at_.size() >= kMostBuckets) full_at_.clear();
  }
  Clock::time_point& full = full_at_[key];
  if (full > now + rule.refill * (rule.burst - 1)) {
    full = std::min(full, now + rule.refill * rule.burst);  // see TakeSql
    return false;
  }
  full = std::max(full, now) + rule.refill;
  return true;
}

DatabaseRateLimiter::DatabaseRateLimiter(std::unique_ptr<Database> connection)
    : db_(std::move(connection)), take_sql_(TakeSql(*db_)) {}

DatabaseRateLimiter::~DatabaseRateLimiter() = default;

bool DatabaseRateLimiter::TakeAt(const std::string& key, RateRule rule, Clock::time_point now) {
  const std::int64_t now_ms = MillisecondsOf(now);
  const std::int64_t refill_ms = std::chrono::milliseconds(rule.refill).count();
  std::lock_guard lock(db_->Mutex());
  if (SweepDue(next_sweep_)) {
    if (Statement* sweep = db_->Prepare("DELETE FROM rate_buckets WHERE full_ms <= ?"))
      sweep->Bind(1, now_ms).Run();
  }
  Statement* take = db_->Prepare(take_sql_);
  std::int64_t taken = 1;  // unrecorded: let through
  if (take && take->Bind(1, key)
                  .Bind(2, now_ms)
                  .Bind(3, refill_ms)
                  .Bind(4, now_ms + refill_ms * (rule.burst - 1))
                  .Bind(5, now_ms + refill_ms * rule.burst)
                  .Step())
    taken = take->Int(0);
  db_->ReleaseStatements();
  return taken != 0;
}

}  // namespace Server
