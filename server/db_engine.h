#pragma once
// The two storage engines behind Server::Database; only database.cpp and the engines see this.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/database.h"

namespace Server {

class Engine {
 public:
  virtual ~Engine() = default;
  // A prepared statement; null (logged) when the SQL is bad.
  virtual std::unique_ptr<Statement> Compile(const std::string& sql) = 0;
  virtual bool Exec(const std::string& sql) = 0;
  virtual std::int64_t LastInsertId() = 0;
  virtual int Changes() const = 0;
  virtual bool InTransaction() const = 0;
  virtual bool Begin(bool write) = 0;
  virtual bool LastFailureRetryable() const { return false; }
  virtual void DisableAutoCheckpoint() {}
  virtual void SetLogLimit(std::uintmax_t) {}
  virtual void LimitLog(const std::function<bool()>&) {}
};

// Null (logged) when the file cannot be opened; a writer gets WAL and foreign keys on.
std::unique_ptr<Engine> OpenSqlite(const std::string& path, bool read_only);
// Null (logged, never with a password) when the server cannot be reached or the URI holds a
// password.
std::unique_ptr<Engine> OpenPostgres(const std::string& uri, bool read_only);

}  // namespace Server
