// The write-ahead log under steady writes while readers keep it in use: checkpoints keep up and
// the file stays near its limit instead of growing with every write.
#include <atomic>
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

}  // namespace
}  // namespace ServerTests
