// Write requests sharing transactions: none lost, each client's in order, a failed one undone
// alone, and no success reported for changes that were not committed.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/database.h"
#include "server/group_commit.h"
#include "tests/server/fixture.h"

namespace {

using Server::Database;
using Server::GroupCommit;
using Server::Reply;

// Client threads push write requests through one GroupCommit on a fresh SQLite file, and the
// tables are then compared with the replies. Each request writes a log row naming its client and
// sequence number, which shows afterwards whether it was kept and in what order it ran. Run gives
// back an optional Reply, empty when the work threw or its commit failed.
constexpr int kClients = 8;
// A multiple of 5 and of 10, so the shares picked by seq % 5 and seq % 10 below come out whole.
constexpr int kRequestsEach = 60;

class GroupCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZELKORA_SQLITE_ONLY("the group commit is the writer of a SQLite file");
    dir_ = ServerTests::FreshTestDir("group_commit_test");
    ASSERT_TRUE(db_.Open((dir_ / "test.db").string()));
    ASSERT_TRUE(
        db_.Exec("CREATE TABLE counter (n INTEGER NOT NULL); INSERT INTO counter VALUES (0);"
                 "CREATE TABLE log (client INTEGER NOT NULL, seq INTEGER NOT NULL);"
                 "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                 "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY "
                 "DEFERRED)"));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Gives -1 when the query fails or has no row, so a broken query cannot pass for a count of 0.
  // It takes no lock, so call it once RunClients has returned.
  std::int64_t Count(const char* sql) {
    Server::Statement* query = db_.Prepare(sql);
    std::int64_t value = query && query->Step() ? query->Int(0) : -1;
    db_.ReleaseStatements();
    return value;
  }

  // Each client sends its requests one after the other, all clients at once.
  template <typename Request>
  void RunClients(Request request) {
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
      clients.emplace_back([&, client] {
        for (int seq = 0; seq < kRequestsEach; ++seq) request(client, seq);
      });
    // The threads hold references to request and to the caller's counters, so they must end before
    // this returns.
    for (auto& client : clients) client.join();
  }

  // Writes through the database handed to the work, so the row belongs to that request's part of
  // the transaction.
  static bool Log(Database& db, int client, int seq) {
    Server::Statement* insert = db.Prepare("INSERT INTO log(client, seq) VALUES (?, ?)");
    return insert && insert->Bind(1, client).Bind(2, seq).Run();
  }

  std::filesystem::path dir_;
  Database db_;
  // Declared after db_, so it is built from an existing object and destroyed before it.
  GroupCommit writes_{db_};
};

TEST_F(GroupCommitTest, SimultaneousRequestsAreAllKeptInEachClientsOrder) {
  std::atomic<int> replies{0};
  RunClients([&](int client, int seq) {
    GroupCommit::Work work = [&](Database& db) {
      bool ok = db.Exec("UPDATE counter SET n = n + 1") && Log(db, client, seq);
      return Reply(ok ? 200 : 500, "");
    };
    auto reply = writes_.Run(work);
    replies += reply && reply->status == 200;
  });
  EXPECT_EQ(replies, kClients * kRequestsEach);
  EXPECT_EQ(Count("SELECT n FROM counter"), kClients * kRequestsEach);
  // Rows are inserted in execution order: no client's later request ran before an earlier one.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM log a JOIN log b ON a.client = b.client "
                  "AND a.rowid < b.rowid AND a.seq > b.seq"),
            0);
}

TEST_F(GroupCommitTest, AFailedOrThrowingRequestIsUndoneAloneAndTheOthersKept) {
  std::atomic<int> kept{0}, refused{0}, lost{0};
  RunClients([&](int client, int seq) {
    GroupCommit::Work work = [&](Database& db) {
      // Logged before the fault or refusal, so there is a change to undo.
      Log(db, client, seq);
      if (seq % 5 == 3) throw std::runtime_error("handler fault");
      Reply reply(200, "");
      // The status stays 200 in a refused request; the commit flag alone asks for the undo.
      reply.commit = seq % 5 != 1;
      return reply;
    };
    auto reply = writes_.Run(work);
    if (!reply)
      ++lost;
    else if (reply->commit)
      ++kept;
    else
      ++refused;
  });
  // Of 480 requests, 288 are kept, 96 refused and 96 lost to the exception.
  EXPECT_EQ(kept, kClients * kRequestsEach * 3 / 5);
  EXPECT_EQ(refused, kClients * kRequestsEach / 5);
  EXPECT_EQ(lost, kClients * kRequestsEach / 5);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM log"), kept);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM log WHERE seq % 5 IN (1, 3)"), 0);
}

TEST_F(GroupCommitTest, NoSuccessIsReportedForChangesTheFailedCommitLost) {
  // A deferred foreign key fails only at COMMIT, undoing the whole shared transaction.
  std::atomic<int> success_without_row{0}, failure_with_row{0};
  RunClients([&](int client, int seq) {
    // Six requests of client 0: seq 0, 10, 20, 30, 40 and 50.
    bool breaks_commit = client == 0 && seq % 10 == 0;
    GroupCommit::Work work = [&](Database& db) {
      Log(db, client, seq);
      if (breaks_commit) db.Exec("INSERT INTO child(parent_id) VALUES (999)");
      return Reply(200, "");
    };
    auto reply = writes_.Run(work);
    // Other requests may share the broken transaction, so their outcome is not fixed; the reply
    // and the row must agree.
    if (breaks_commit) {
      EXPECT_FALSE(reply);
    }
    std::int64_t rows = 0;
    {
      // Other clients are still writing through the same Database, so the query and its release
      // stay under its mutex.
      std::lock_guard<std::recursive_mutex> lock(db_.Mutex());
      Server::Statement* query =
          db_.Prepare("SELECT COUNT(*) FROM log WHERE client = ? AND seq = ?");
      if (query && query->Bind(1, client).Bind(2, seq).Step()) rows = query->Int(0);
      db_.ReleaseStatements();
    }
    success_without_row += reply.has_value() && rows == 0;
    failure_with_row += !reply.has_value() && rows != 0;
  });
  EXPECT_EQ(success_without_row, 0);
  EXPECT_EQ(failure_with_row, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM child"), 0);
  // Without this, a run in which every request failed would also pass.
  EXPECT_GT(Count("SELECT COUNT(*) FROM log"), 0);
}

}  // namespace
