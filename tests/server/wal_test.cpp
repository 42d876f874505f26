// The write-ahead log under steady writes while readers keep it in use: checkpoints keep up and
// the file stays near its limit instead of growing with every write.
#include <atomic>
#include <fstream>
#include <thread>

#include "server/group_commit.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

// The largest size the log reached during two seconds of writes beside busy readers.
std::uintmax_t LargestLog(const std::filesystem::path& dir, std::uintmax_t limit) {
  const std::string path = (dir / "wal.db").string();
  Server::Database writer;
  if (!writer.Open(path)) return 0;
  writer.DisableAutoCheckpoint();
  writer.SetLogLimit(limit);
  writer.Exec("CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, text TEXT)");
  Server::Checkpointer checkpointer;
  if (!checkpointer.Start(path, 20)) return 0;
  Server::GroupCommit writes(writer);
  std::atomic<bool> done{false};
  // Readers one after another, always one of them inside a read transaction.
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      Server::Database reader;
      if (!reader.OpenReader(path)) return;
      while (!done) {
        Server::Transaction transaction(reader, false);
        Server::Statement* count = reader.Prepare("SELECT COUNT(*) FROM notes");
        if (count) count->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
  std::uintmax_t largest = 0;
  const std::string text(2000, 'x');
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int i = 0; std::chrono::steady_clock::now() < end && i < 200000; ++i) {
    writes.Run([&](Server::Database& db) {
      Server::Statement* insert = db.Prepare("INSERT INTO notes(text) VALUES (?)");
      if (insert) insert->Bind(1, text).Run();
      return Server::Reply();
    });
    std::error_code error;
    largest = std::max(largest, std::filesystem::file_size(path + "-wal", error));
  }
  done = true;
  for (auto& reader : readers) reader.join();
  checkpointer.Stop();
  return largest;
}

TEST(WriteAheadLog, StaysNearItsLimitUnderSteadyWritesAndReaders) {
  ZELKORA_SQLITE_ONLY("the write-ahead log is a SQLite file");
  std::filesystem::path dir = FreshTestDir("zelkora-wal-test-");
  constexpr std::uintmax_t kLimit = 256 * 1024;
  std::uintmax_t largest = LargestLog(dir, kLimit);
  ASSERT_GT(largest, 0u);
  // The commit that passes the limit truncates the log. On a busy machine a truncation may give
  // up waiting for the readers and the next commit tries again, so the log can pass the limit a
  // few times over; without the limit it grows with every write (over 100 MiB in these 2 s).
  EXPECT_LT(largest, 16 * kLimit) << "the log grew to " << largest << " bytes";
  std::filesystem::remove_all(dir);
}

// The writer's log limit alone (no Checkpointer): whether LimitLog starts the log over, with a
// reader inside it or not and a write queued or not.
class LogLimitTest : public ::testing::Test {
 protected:
  static constexpr std::uintmax_t kLimit = 64 * 1024;

  void SetUp() override {
    ZELKORA_SQLITE_ONLY("the write-ahead log is a SQLite file");
    dir_ = FreshTestDir("zelkora-wal-limit-");
    path_ = (dir_ / "wal.db").string();
    ASSERT_TRUE(writer_.Open(path_));
    writer_.DisableAutoCheckpoint();
    writer_.SetLogLimit(kLimit);
    ASSERT_TRUE(writer_.Exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
    ASSERT_TRUE(reader_.OpenReader(path_));
    // The schema alone passes the limit: each test starts from a log that started over.
    writer_.LimitLog();
    ASSERT_TRUE(StartedOver());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::uintmax_t LogSize() const {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path_ + "-wal", error);
    return error ? 0 : size;
  }
  // The log's header: its salts change each time the log starts over.
  std::string LogHeader() const {
    std::string header(32, '\0');
    std::ifstream(path_ + "-wal", std::ios::binary).read(header.data(), 32);
    return header;
  }
  // Plain commits, which leave the limit alone.
  void GrowLog(std::uintmax_t bytes) {
    while (LogSize() < bytes)
      ASSERT_TRUE(writer_.Exec("INSERT INTO notes(text) VALUES (hex(randomblob(4000)))"));
  }
  // A read transaction that keeps the log in use until LeaveLog.
  void EnterLog() {
    ASSERT_TRUE(reader_.Exec("BEGIN"));
    Server::Statement* count = reader_.Prepare("SELECT COUNT(*) FROM notes");
    ASSERT_TRUE(count && count->Step());
  }
  void LeaveLog() {
    reader_.ReleaseStatements();
    reader_.Exec("COMMIT");
  }
  // Whether the next commit starts the log over (and then cuts the file back to the limit).
  bool StartedOver() {
    std::string before = LogHeader();
    writer_.Exec("INSERT INTO notes(text) VALUES ('x')");
    bool over = LogHeader() != before;
    EXPECT_TRUE(!over || LogSize() <= kLimit) << "a log that started over keeps " << LogSize();
    return over;
  }

  std::filesystem::path dir_;
  std::string path_;
  Server::Database writer_, reader_;
};

TEST_F(LogLimitTest, StartsOverOnlyPastTheLimitWhenNoReaderHoldsIt) {
  writer_.LimitLog();
  EXPECT_FALSE(StartedOver()) << "under its limit the log is left as it is";
  GrowLog(kLimit * 3 / 2);
  writer_.LimitLog([] { return true; });
  EXPECT_TRUE(StartedOver()) << "with no reader to wait for, a queued write is no reason to wait";
}

TEST_F(LogLimitTest, UnderTwiceTheLimitAQueuedWriteIsNotHeldForAReader) {
  GrowLog(kLimit * 3 / 2);
  EnterLog();
  int asked = 0;
  writer_.LimitLog([&] { return ++asked > 0; });
  EXPECT_EQ(asked, 1) << "the writer gives up as soon as it finds the reader and a queued write";
  EXPECT_FALSE(StartedOver());
  LeaveLog();
  writer_.LimitLog([] { return true; });
  EXPECT_TRUE(StartedOver()) << "the next quiet moment after the reader left starts it over";
}

TEST_F(LogLimitTest, InAQuietMomentTheWriterWaitsForTheReaderToLeave) {
  GrowLog(kLimit * 3 / 2);
  EnterLog();
  bool inside = true;
  // Asked while it waits for the reader: nothing is queued, and the reader then leaves.
  writer_.LimitLog([&] {
    if (inside) LeaveLog();
    inside = false;
    return false;
  });
  EXPECT_FALSE(inside) << "the writer never waited for the reader";
  EXPECT_TRUE(StartedOver());
}

TEST_F(LogLimitTest, PastTwiceTheLimitQueuedWritesWaitForTheReaderTooButNotForEver) {
  GrowLog(kLimit * 5 / 2);
  EnterLog();
  // A reader that never leaves: the writer gives up after its deadline and goes on.
  writer_.LimitLog([] { return true; });
  EXPECT_FALSE(StartedOver());
  // A reader that leaves a moment later, while writes are queued.
  std::thread leave([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    LeaveLog();
  });
  writer_.LimitLog([] { return true; });
  leave.join();
  EXPECT_TRUE(StartedOver());
}

}  // namespace
}  // namespace ServerTests
