#pragma once
// A small SQLite wrapper: one connection, cached prepared statements, one lock.
// Every value reaches SQL through Bind; no text is ever pasted into a statement.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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

  // Serialises whole requests: each handler runs alone inside one transaction.
  std::recursive_mutex& Mutex() { return mutex_; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
  std::vector<Statement*> handed_out_;
  std::recursive_mutex mutex_;
};

// Holds the database lock and a transaction; commits unless Fail() was called.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  void Fail() { ok_ = false; }

 private:
  Database& db_;
  std::lock_guard<std::recursive_mutex> lock_;
  bool ok_ = true;
  bool owner_ = false;  // nested transactions join the outer one
};

}  // namespace Server
