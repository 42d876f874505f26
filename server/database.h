#pragma once
// A small SQLite wrapper: one connection, cached prepared statements, one lock.
// Every value reaches SQL through Bind; no text is ever pasted into a statement.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Server {

class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds are 1-based, as in SQLite.
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Statement& BindBlob(int index, const std::string& bytes);
  Statement& BindNull(int index);

  // True when a row is ready; false at the end or on an error (logged).
  bool Step();
  // Runs to the end; false on an error.
  bool Run();
  void Reset();

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;
  bool IsInteger(int column) const;
  int ColumnCount() const;
  std::string ColumnName(int column) const;

 private:
  sqlite3_stmt* stmt_;
  bool failed_ = false;
};

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (creating) the file, turns on WAL and foreign keys, and migrates the schema.
  bool Open(const std::string& path);
  // Opens a file that Open has prepared, for reading only.
  bool OpenReader(const std::string& path);
  bool IsOpen() const { return db_ != nullptr; }

  // A cached statement, reset and with its bindings cleared; null (logged) when the SQL is bad.
  Statement* Prepare(std::string_view sql);
  // Runs statements without parameters (schema, transactions).
  bool Exec(std::string_view sql);
  std::int64_t LastInsertId() const;
  int Changes() const;
  bool InTransaction() const;
  // Resets every statement handed out since the last call, ending their read snapshots, so
  // that later reads see changes made by other connections.
  void ReleaseStatements();

  // Leaves WAL checkpoints (which wait for the disk) to a Checkpointer instead of the commit
  // that happens to fill the log.
  void DisableAutoCheckpoint();
  // A Checkpointer copies the log into the database, but the log only starts over from its
  // beginning when a write finds it copied in full and no reader in it: under steady writes and
  // reads that moment never comes by itself and the file would grow for ever. With a limit, the
  // writer makes that moment between its transactions (LimitLog), and a log that started over
  // is cut back to the limit (below it the file is reused in place). 0: no limit.
  void SetLogLimit(std::uintmax_t bytes);
  // Called by the writer between transactions. Past the limit, copies what the Checkpointer has
  // not yet and waits for the readers to leave the log, giving up as soon as `writes_waiting`
  // says a write is queued (a later quiet moment tries again); past twice the limit the waiting
  // writes wait too (at most 50 ms), so the file stays bounded under any load.
  void LimitLog(const std::function<bool()>& writes_waiting = {});

  // Serialises whole requests: each handler runs alone inside one transaction.
  std::recursive_mutex& Mutex() { return mutex_; }

 private:
  sqlite3* db_ = nullptr;
  std::string log_path_;  // the write-ahead log beside the database file
  std::uintmax_t log_limit_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
  std::vector<Statement*> handed_out_;
  std::recursive_mutex mutex_;
};

// Copies the write-ahead log into the database file every `period_ms` from its own connection,
// so that the request path never waits for the disk.
class Checkpointer {
 public:
  Checkpointer() = default;
  ~Checkpointer() { Stop(); }
  bool Start(const std::string& path, int period_ms);
  void Stop();

 private:
  std::unique_ptr<Database> db_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};

// Holds the database lock and a transaction; commits unless Fail() was called.
class Transaction {
 public:
  // A write transaction takes the write lock at once; a read one sees one consistent snapshot.
  explicit Transaction(Database& db, bool write = true);
  ~Transaction();
  void Fail() { ok_ = false; }

 private:
  Database& db_;
  std::lock_guard<std::recursive_mutex> lock_;
  bool ok_ = true;
  bool owner_ = false;  // nested transactions join the outer one
  bool write_ = true;
};

}  // namespace Server
