#pragma once
// The game's storage: one connection to SQLite (a file) or PostgreSQL (a libpq URI), cached
// prepared statements, one lock. Every value reaches SQL through Bind; no text is ever pasted
// into a statement. SQL is written with SQLite's `?` / `?N` placeholders on both engines.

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

namespace Server {

class Engine;

class Statement {
 public:
  virtual ~Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds are 1-based, as in SQLite.
  virtual Statement& Bind(int index, std::int64_t value) = 0;
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  virtual Statement& Bind(int index, std::string_view text) = 0;
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  virtual Statement& BindBlob(int index, const std::string& bytes) = 0;
  virtual Statement& BindNull(int index) = 0;

  // True when a row is ready; false at the end or on an error (logged).
  virtual bool Step() = 0;
  // Runs to the end; false on an error.
  bool Run();
  virtual void Reset() = 0;

  virtual std::int64_t Int(int column) const = 0;
  virtual std::string Text(int column) const = 0;
  virtual bool IsNull(int column) const = 0;
  virtual bool IsInteger(int column) const = 0;
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int column) const = 0;

 protected:
  Statement() = default;
  bool failed_ = false;
};

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // `target` is a SQLite file (created; WAL and foreign keys on) or a URI starting with
  // postgresql:// or postgres:// (no password in it: libpq's environment or password file).
  // Either way the schema is migrated.
  bool Open(const std::string& target);
  // Opens a database that Open has prepared, for reading only.
  bool OpenReader(const std::string& target);
  bool IsOpen() const { return engine_ != nullptr; }
  // Where the two engines need different SQL, the code asks this.
  bool IsPostgres() const { return postgres_; }

  // A cached statement, reset and with its bindings cleared; null (logged) when the SQL is bad.
  Statement* Prepare(std::string_view sql);
  // Runs statements without parameters (schema, transactions).
  bool Exec(std::string_view sql);
  std::int64_t LastInsertId();
  int Changes() const;
  bool InTransaction() const;
  // Starts a transaction: a write one takes the write lock at once (SQLite), a read one sees
  // one consistent snapshot.
  bool Begin(bool write);
  // True when the last failure was a lost race with another connection (a deadlock, a
  // serialization failure): the whole transaction may pass when tried again.
  bool LastFailureRetryable() const;
  // Resets every statement handed out since the last call, ending their read snapshots, so
  // that later reads see changes made by other connections.
  void ReleaseStatements();

  // The write-ahead log's upkeep: SQLite only (nothing on PostgreSQL, which keeps its own).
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
  bool Attach(std::unique_ptr<Engine> engine, bool migrate);

  std::unique_ptr<Engine> engine_;
  bool postgres_ = false;
  std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
  std::vector<Statement*> handed_out_;
  std::recursive_mutex mutex_;
};

// Whether a --db value names a PostgreSQL database rather than a SQLite file.
bool IsPostgresTarget(std::string_view target);

// Copies the write-ahead log into the database file every `period_ms` from its own connection,
// so that the request path never waits for the disk. SQLite only.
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
  // False when the commit failed (the changes are lost); Commit ends the transaction early.
  bool Commit();

 private:
  Database& db_;
  std::lock_guard<std::recursive_mutex> lock_;
  bool ok_ = true;
  bool owner_ = false;  // nested transactions join the outer one
  bool write_ = true;
  bool ended_ = false;
};

}  // namespace Server
