/*
 * Counts failed sign-ins per account and per address and turns each count into a growing wait. The
 * public methods of SignInGuard build the two keys and hand them to a store, in memory or in the
 * database, which applies the same WaitAfter rule. A failure counts against both keys, a try must
 * wait for the later of the two blocks, and a success clears the account alone. Each store does
 * its work under a mutex, and its Count expects the caller to hold it.
 */
#include "server/sign_in_guard.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "server/database.h"
#include "server/shared_store.h"
#include "server/sql_dialect.h"

namespace Server {
namespace {

// Sweeping begins at half this number, 100000 records.
constexpr size_t kMostRecords = 200000;
constexpr char kAccount[] = "account/";

// The unsigned char matters: tolower is undefined for the negative values a plain char may hold.
// Names that differ only in case share one record.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// At most the longest wait: a later end was written by a clock since set back (or a server's
// clock ahead), and must not hold the account up until then.
std::chrono::seconds Remaining(SignInGuard::Clock::time_point until,
                               SignInGuard::Clock::time_point now) {
  if (until <= now) return std::chrono::seconds(0);
  // Rounded up, so 200 ms left is reported as 1 second and not as zero, which would mean go ahead.
  return std::min(std::chrono::ceil<std::chrono::seconds>(until - now), SignInGuard::kLongestWait);
}

// The failure count after one more at ?2 (ms): a run older than ?3 ms starts over; a time
// before the last failure (another server's clock a little behind) keeps the last one's.
std::string CountSql(const Database& db) {
  // The right-hand sides read the row as it was before the update, so the age test sees the
  // previous failure's time. With ?3 at 900000 (15 minutes), a failure 16 minutes after the last
  // gives 1 again, and one after 14 minutes adds to the run.
  return "INSERT INTO sign_in_failures AS r (name, failures, last_ms, blocked_ms) "
         "VALUES (?1, 1, CAST(?2 AS BIGINT), 0) ON CONFLICT (name) DO UPDATE SET "
         "failures = CASE WHEN CAST(?2 AS BIGINT) - r.last_ms > CAST(?3 AS BIGINT) THEN 1 "
         "ELSE r.failures + 1 END, last_ms = " +
         GreatestSql(db, "r.last_ms", "CAST(?2 AS BIGINT)") + " RETURNING failures";
}

// Taking the greater value means a block is never shortened, whatever order two servers' updates
// arrive in.
std::string BlockSql(const Database& db) {
  return "UPDATE sign_in_failures SET blocked_ms = " +
         GreatestSql(db, "blocked_ms", "CAST(?2 AS BIGINT)") + " WHERE name = ?1";
}

}  // namespace

std::string SignInGuard::AccountKey(const std::string& account) {
  return kAccount + Lower(account);
}

std::string SignInGuard::AddressKey(const std::string& address) {
  return "address/" + address;
}

// Tests only the start of the key, so an account whose name contains "address/" still gets the
// account's allowance.
int SignInGuard::FreeFailures(const std::string& key) {
  return key.rfind(kAccount, 0) == 0 ? kAccountFreeFailures : kAddressFreeFailures;
}

std::chrono::seconds SignInGuard::WaitAfter(int failures, int free_failures) {
  if (failures <= free_failures) return std::chrono::seconds(0);
  // The cap keeps the shift small however long the run. For an account with 5 free failures, the
  // 6th earns 1 second, the 7th 2, the 14th 256, and the 15th would earn 512 but is held to 300.
  const int doublings = std::min(failures - free_failures - 1, 16);
  return std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kLongestWait);
}

std::chrono::seconds MemorySignInGuard::WaitAt(const std::string& account_key,
                                               const std::string& address_key,
                                               Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Starts at the epoch, so two unknown keys give no wait.
  Clock::time_point until{};
  for (const std::string* key : {&account_key, &address_key})
    if (auto found = records_.find(*key); found != records_.end())
      until = std::max(until, found->second.blocked_until);
  return Remaining(until, now);
}

void MemorySignInGuard::FailedAt(const std::string& account_key, const std::string& address_key,
                                 Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Runs before the counting, so the two records of this failure are not swept away with the
  // others.
  Forget(now);
  Count(account_key, now);
  Count(address_key, now);
}

void MemorySignInGuard::Forgive(const std::string& account_key) {
  std::lock_guard lock(mutex_);
  records_.erase(account_key);
}

void MemorySignInGuard::Count(const std::string& key, Clock::time_point now) {
  // A new key gets an empty record here. Its `last` is the epoch, so the age test resets a count
  // that is already zero.
  Record& record = records_[key];
  if (now - record.last > kMemory) record.failures = 0;
  // A clock set back does not move the last failure to an earlier time.
  record.last = std::max(record.last, now);
  auto wait = WaitAfter(++record.failures, FreeFailures(key));
  if (wait.count() > 0) record.blocked_until = std::max(record.blocked_until, now + wait);
}

void MemorySignInGuard::Forget(Clock::time_point now) {
  // The scan visits every record under the lock, so it is skipped while the map is small.
  if (records_.size() < kMostRecords / 2) return;
  // A record goes only when its run is too old to continue and its block is over; dropping it then
  // changes no later answer.
  std::erase_if(records_, [now](const auto& entry) {
    return now - entry.second.last > kMemory && entry.second.blocked_until <= now;
  });
  if (records_.size() >= kMostRecords) records_.clear();  // a flood of names: start over
}

// The SQL texts are built from *db_, so db_ must stay declared before them in the class, and the
// connection must not be null.
DatabaseSignInGuard::DatabaseSignInGuard(std::unique_ptr<Database> connection)
    : db_(std::move(connection)), count_sql_(CountSql(*db_)), block_sql_(BlockSql(*db_)) {}

// Defined here because the header only declares Database, and deleting it needs the full type.
DatabaseSignInGuard::~DatabaseSignInGuard() = default;

std::chrono::seconds DatabaseSignInGuard::WaitAt(const std::string& account_key,
                                                 const std::string& address_key,
                                                 Clock::time_point now) {
  std::lock_guard lock(db_->Mutex());
  // Without a matching row the result is 0, the epoch, which means no wait; until_ms therefore
  // stays empty only when the query fails.
  Statement* find = db_->Prepare(
      "SELECT COALESCE(MAX(blocked_ms), 0) FROM sign_in_failures WHERE name IN (?1, ?2)");
  std::optional<std::int64_t> until_ms;
  if (find && find->Bind(1, account_key).Bind(2, address_key).Step()) until_ms = find->Int(0);
  db_->ReleaseStatements();
  if (!until_ms) return std::chrono::seconds(1);
  return Remaining(Clock::time_point(std::chrono::milliseconds(*until_ms)), now);
}

void DatabaseSignInGuard::FailedAt(const std::string& account_key, const std::string& address_key,
                                   Clock::time_point now) {
  std::lock_guard lock(db_->Mutex());
  if (SweepDue(next_sweep_)) {
    Statement* sweep =
        db_->Prepare("DELETE FROM sign_in_failures WHERE last_ms < ?1 AND blocked_ms <= ?2");
    // The rows hold wall-clock times, so the sweep compares them with `now`, although the steady
    // clock decides when it runs.
    const std::int64_t now_ms = MillisecondsOf(now);
    if (sweep)
      sweep->Bind(1, now_ms - std::chrono::milliseconds(kMemory).count()).Bind(2, now_ms).Run();
  }
  Count(account_key, now);
  Count(address_key, now);
  db_->ReleaseStatements();
}

void DatabaseSignInGuard::Count(const std::string& key, Clock::time_point now) {
  const std::int64_t now_ms = MillisecondsOf(now);
  Statement* count = db_->Prepare(count_sql_);
  if (!count || !count->Bind(1, key)
                     .Bind(2, now_ms)
                     .Bind(3, std::chrono::milliseconds(kMemory).count())
                     .Step())
    return;
  const auto wait = WaitAfter(static_cast<int>(count->Int(0)), FreeFailures(key));
  // The count has been read by now; the reset ends this statement before the next one runs on the
  // same connection.
  count->Reset();
  if (wait.count() == 0) return;
  if (Statement* block = db_->Prepare(block_sql_))
    block->Bind(1, key).Bind(2, now_ms + std::chrono::milliseconds(wait).count()).Run();
}

void DatabaseSignInGuard::Forgive(const std::string& account_key) {
  std::lock_guard lock(db_->Mutex());
  if (Statement* forget = db_->Prepare("DELETE FROM sign_in_failures WHERE name = ?1"))
    forget->Bind(1, account_key).Run();
  db_->ReleaseStatements();
}

}  // namespace Server
