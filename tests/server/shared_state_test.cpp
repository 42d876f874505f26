// The rate limits and the sign-in back-off on both stores: the same cases in this process's
// memory and in the database (PostgreSQL when the suite runs on it, else a SQLite file), then what
// only the database store promises: connections, like separate servers, share one record.
#include <atomic>
#include <thread>
#include <vector>

#include "server/shared_state.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

using namespace std::chrono_literals;
using Guard = Server::SignInGuard;
using Limiter = Server::RateLimiter;

enum class Store { Memory, Database };

// Test bodies get their limiters and guards from the factories below, so the same steps run on
// either store without knowing which one it is.
class SharedStoreTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    dir_ = FreshTestDir("shared_store_test");
    // postgres_ stays null when SQLite is used, and Connect decides by that.
    if (TestSupport::TestPostgres::EngineWanted()) {
      ZELKORA_REQUIRE_POSTGRES();
      postgres_ = std::make_unique<TestSupport::TestPostgres>();
      ASSERT_EQ(postgres_->Error(), "");
    }
  }
  // The test body has ended by now, and the limiters and guards it held are destroyed before the
  // folder goes.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Each call opens a new connection to the same database, so two objects built on two calls share
  // only what is stored there.
  std::unique_ptr<Server::Database> Connect() {
    auto db = std::make_unique<Server::Database>();
    EXPECT_TRUE(db->Open(postgres_ ? postgres_->Uri() : (dir_ / "game.db").string()));
    return db;
  }
  // In memory each call starts empty. On the database the limiter owns its connection, and rows
  // written earlier in the same test are still there.
  std::unique_ptr<Limiter> NewLimiter() {
    if (GetParam() == Store::Memory) return std::make_unique<Server::MemoryRateLimiter>();
    return std::make_unique<Server::DatabaseRateLimiter>(Connect());
  }
  std::unique_ptr<Guard> NewGuard() {
    if (GetParam() == Store::Memory) return std::make_unique<Server::MemorySignInGuard>();
    return std::make_unique<Server::DatabaseSignInGuard>(Connect());
  }
  // Gives -1 when the query cannot be prepared or has no row, which no expected count can equal.
  // The table name goes into the SQL as it is, so pass only fixed names.
  std::int64_t Rows(const char* table) {
    auto db = Connect();
    Server::Statement* count = db->Prepare(std::string("SELECT COUNT(*) FROM ") + table);
    return count && count->Step() ? count->Int(0) : -1;
  }

  // The cases count from a real time, fraction of a second included.
  const Limiter::Clock::time_point start_ = Limiter::Clock::now();
  std::filesystem::path dir_;
  std::unique_ptr<TestSupport::TestPostgres> postgres_;
};

// The time is an offset from start_, and the flag is the answer expected.
struct Take {
  const char* key;
  std::chrono::seconds at;
  bool taken;
};

struct BucketCase {
  const char* name;
  Server::RateRule rule;
  std::vector<Take> takes;
};

// The rule is the burst, then the time to earn one take back. With {3, 10s} three takes pass at
// once, 9 s bring nothing and 10 s bring one; after an hour there are three again, not 360. With
// {1, 3s} the refusals at 1 s and 2 s do not delay the take at 3 s. When the clock falls from 2 h
// to 0 s the empty bucket refills from the new time, so the next take passes at 10 s.
const BucketCase kBucketCases[] = {
    {"a burst, then one each refill; keys apart",
     {3, 10s},
     {{"a", 0s, true},
      {"a", 0s, true},
      {"a", 0s, true},
      {"a", 0s, false},
      {"b", 0s, true},
      {"a", 9s, false},
      {"a", 10s, true},
      {"a", 10s, false},
      {"a", 1h, true},
      {"a", 1h, true},
      {"a", 1h, true},
      {"a", 1h, false}}},
    {"a refused take costs nothing",
     {1, 3s},
     {{"a", 0s, true},
      {"a", 1s, false},
      {"a", 2s, false},
      {"a", 3s, true},
      {"a", 5s, false},
      {"a", 6s, true}}},
    {"a clock set back finds the bucket empty, not held up until the clock catches up",
     {2, 10s},
     {{"a", 2h, true},
      {"a", 2h, true},
      {"a", 0s, false},
      {"a", 9s, false},
      {"a", 10s, true},
      {"a", 10s, false},
      {"a", 20s, true}}},
    {"a long refill fills in part",
     {20, 120s},
     {{"a", 0s, true}, {"a", 0s, true}, {"a", 119s, true}, {"a", 1200s, true}}},
    {"no burst allows nothing", {0, 1s}, {{"a", 0s, false}, {"a", 1h, false}}},
};

TEST_P(SharedStoreTest, BucketsFollowTheirRules) {
  for (const BucketCase& test : kBucketCases) {
    auto limiter = NewLimiter();
    // Database rows outlive the limiter of one case, so the case name goes into the key. Otherwise
    // "a" would start with what the case before left in it.
    const std::string prefix = std::string(test.name) + "/";
    for (size_t i = 0; i < test.takes.size(); ++i) {
      const Take& take = test.takes[i];
      EXPECT_EQ(limiter->Take(prefix + take.key, test.rule, start_ + take.at), take.taken)
          << test.name << ", take " << i;
    }
  }
}

TEST_P(SharedStoreTest, ABurstOfTwentyAtOnceThenOneEachRefill) {
  auto limiter = NewLimiter();
  const Server::RateRule rule{20, 30s};
  int taken = 0;
  // All 25 takes use the same instant, so nothing can refill between them; each success adds 1.
  for (int i = 0; i < 25; ++i) taken += limiter->Take("report/user/7", rule, start_);
  EXPECT_EQ(taken, 20);
  EXPECT_FALSE(limiter->Take("report/user/7", rule, start_ + 29s));
  EXPECT_TRUE(limiter->Take("report/user/7", rule, start_ + 30s));
}

TEST_P(SharedStoreTest, SignInWaitsDoubleAfterTheFreeFailuresAndASuccessForgives) {
  auto guard = NewGuard();
  auto now = start_;
  for (int i = 0; i < Guard::kAccountFreeFailures; ++i) {
    EXPECT_EQ(guard->Wait("Ana", "10.0.0.1", now).count(), 0);
    guard->Failed("Ana", "10.0.0.1", now);
  }
  // Five failures are free, so there is still no wait.
  EXPECT_EQ(guard->Wait("ana", "10.0.0.2", now).count(), 0);
  guard->Failed("ana", "10.0.0.2", now);  // the account's sixth: the name's case does not matter
  // Asked from an address without failures, so the second of waiting belongs to the account.
  EXPECT_EQ(guard->Wait("ANA", "10.0.0.3", now).count(), 1);
  // The seventh failure doubles the wait to 2 s, counted from this failure: it ends at 3 s, as the
  // check two lines on shows.
  guard->Failed("ana", "10.0.0.2", now + 1s);
  EXPECT_EQ(guard->Wait("ana", "10.0.0.3", now + 1s).count(), 2);
  EXPECT_EQ(guard->Wait("ana", "10.0.0.3", now + 3s).count(), 0);
  EXPECT_EQ(guard->Wait("bia", "10.0.0.1", now + 1s).count(), 0);  // others are not held up
  // Forty more doublings would be far beyond any sensible wait; the result has to stop at the
  // limit.
  for (int i = 0; i < 40; ++i) guard->Failed("ana", "10.0.0.2", now + 3s);
  EXPECT_EQ(guard->Wait("ana", "", now + 3s), Guard::kLongestWait);
  guard->Succeeded("ana");
  EXPECT_EQ(guard->Wait("ana", "", now + 3s).count(), 0);
  // A wait written before the clock was set back an hour lasts no longer than the longest.
  for (int i = 0; i <= Guard::kAccountFreeFailures; ++i) guard->Failed("caio", "", now + 1h);
  EXPECT_EQ(guard->Wait("caio", "", now + 1h).count(), 1);
  // Without the limit the wait left would be an hour and a second.
  EXPECT_EQ(guard->Wait("caio", "", now), Guard::kLongestWait);
}

TEST_P(SharedStoreTest, AnAddressGuessingManyAccountsWaitsToo) {
  auto guard = NewGuard();
  auto now = start_;
  // One failure more than an address has free, each on a different account, so no account comes
  // near its own limit.
  for (int i = 0; i <= Guard::kAddressFreeFailures; ++i)
    guard->Failed("aluno" + std::to_string(i), "10.0.0.9", now);
  // This account has no failures, so the wait can only come from the address.
  EXPECT_GT(guard->Wait("someone", "10.0.0.9", now).count(), 0);
  EXPECT_EQ(guard->Wait("someone", "10.0.0.8", now).count(), 0);
  // Failures long ago are forgotten.
  for (int i = 0; i < 3; ++i) guard->Failed("aluno0", "10.0.0.9", now + 20min);
  EXPECT_EQ(guard->Wait("aluno0", "10.0.0.7", now + 20min).count(), 0);
  // An account name is not an address.
  for (int i = 0; i <= Guard::kAccountFreeFailures; ++i) guard->Failed("10.0.0.6", "x", now);
  EXPECT_EQ(guard->Wait("y", "10.0.0.6", now).count(), 0);
}

// Runs each case above once for each store; the function gives the runs readable names instead of
// numbers.
INSTANTIATE_TEST_SUITE_P(Stores, SharedStoreTest, ::testing::Values(Store::Memory, Store::Database),
                         [](const auto& info) {
                           return info.param == Store::Memory ? "Memory" : "Database";
                         });

// Connections of their own, as several servers would have.
class DatabaseStoreTest : public SharedStoreTest {};

TEST_P(DatabaseStoreTest, TwoConnectionsShareOneBucketAndOneBackOff) {
  auto first = NewLimiter(), second = NewLimiter();
  const Server::RateRule rule{4, 60s};
  // The connections take turns, so each gets two of the four takes, and then both are refused.
  const bool expected[] = {true, true, true, true, false, false};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ((i % 2 ? second : first)->Take("like/address/10.0.0.5", rule, start_), expected[i])
        << i;
  // One minute earns a single take. The first connection uses it, so the second is refused at the
  // same instant.
  EXPECT_TRUE(first->Take("like/address/10.0.0.5", rule, start_ + 60s));
  EXPECT_FALSE(second->Take("like/address/10.0.0.5", rule, start_ + 60s));

  auto one = NewGuard(), other = NewGuard();
  // Six failures, three through each connection: neither would reach a wait by its own count. The
  // addresses all differ, so only the account adds up.
  for (int i = 0; i <= Guard::kAccountFreeFailures; ++i)
    (i % 2 ? other : one)->Failed("ana", "10.0.0." + std::to_string(i), start_);
  EXPECT_EQ(one->Wait("ana", "10.0.0.99", start_).count(), 1);
  EXPECT_EQ(other->Wait("Ana", "10.0.0.98", start_).count(), 1);
  // A success through one connection also clears the wait seen by the other.
  other->Succeeded("ANA");
  EXPECT_EQ(one->Wait("ana", "10.0.0.99", start_).count(), 0);
}

TEST_P(DatabaseStoreTest, ThreadsOnSeveralConnectionsNeverTakeMoreThanTheBurst) {
  // 320 tries compete for 50 takes. Two threads share each limiter, so this covers threads on one
  // connection as well as separate connections.
  constexpr int kConnections = 4, kThreadsEach = 2, kTries = 40, kBurst = 50;
  std::vector<std::unique_ptr<Limiter>> limiters;
  for (int i = 0; i < kConnections; ++i) limiters.push_back(NewLimiter());
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kConnections * kThreadsEach; ++i)
    threads.emplace_back([&, i] {
      // With one take earned back an hour, no refill is expected while the threads run, and the
      // total must be exactly the burst.
      for (int n = 0; n < kTries; ++n)
        taken += limiters[i % kConnections]->Take("analytics/address/10.0.0.5", {kBurst, 1h});
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(taken, kBurst);
}

TEST_P(DatabaseStoreTest, FailuresFromThreadsOnTwoConnectionsAreAllCounted) {
  constexpr int kFailures = 11;  // the free ones, then 1 s doubled five times
  std::vector<std::unique_ptr<Guard>> guards;
  guards.push_back(NewGuard());
  guards.push_back(NewGuard());
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      // The shared counter hands out exactly eleven turns, however the threads are scheduled. All
      // failures carry the same time, so their order does not change the result.
      while (next++ < kFailures)
        guards[i % 2]->Failed("bia", "10.0.1." + std::to_string(i), start_);
    });
  for (auto& thread : threads) thread.join();
  // The sixth failure sets 1 s and the eleventh makes it 32 s; one lost update would leave 16 s.
  EXPECT_EQ(guards[0]->Wait("bia", "", start_), 32s);
}

TEST_P(DatabaseStoreTest, RowsThatChangeNothingAreSwept) {
  {
    // This limiter and guard are gone before the rows are counted, so the counts show what was
    // stored.
    auto limiter = NewLimiter();
    auto guard = NewGuard();
    for (const char* key : {"a", "b", "c"}) limiter->Take(key, {5, 10s}, start_);
    guard->Failed("ana", "10.0.0.1", start_);
    guard->Failed("dani", "10.0.0.2", start_ + 10min);
  }
  EXPECT_EQ(Rows("rate_buckets"), 3);
  // Each failure is kept twice, under the account and under the address: two failures make four
  // rows.
  EXPECT_EQ(Rows("sign_in_failures"), 4);
  auto limiter = NewLimiter();
  auto guard = NewGuard();
  // A full bucket behaves like one that was never used, so its row can go. An ordinary take does
  // the sweeping, and only d is left.
  EXPECT_TRUE(limiter->Take("d", {5, 10s}, start_ + 10s));  // a, b and c are full again
  guard->Failed("caio", "10.0.0.2", start_ + 16min);        // ana's are past their memory
  EXPECT_EQ(Rows("rate_buckets"), 1);
  EXPECT_EQ(Rows("sign_in_failures"), 3);
}

// Only the database store is used here, because these cases need separate objects to share one
// record.
INSTANTIATE_TEST_SUITE_P(Stores, DatabaseStoreTest, ::testing::Values(Store::Database),
                         [](const auto&) { return "Database"; });

}  // namespace
}  // namespace ServerTests
