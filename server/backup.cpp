#include "server/backup.h"
#include "server/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace Server {
namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 5000;

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// Opens an existing file (`create` false) or a new one; the reason in `error` otherwise.
Connection OpenFile(const std::string& path, bool create, std::string& error) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  Connection connection(db);
  if (rc != SQLITE_OK) {
    error = "não foi possível abrir " + path + ": " + (db ? sqlite3_errmsg(db) : "sem memória");
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return connection;
}

bool IntegrityOk(sqlite3* db) {
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK)
    return false;
  bool ok = sqlite3_step(check) == SQLITE_ROW &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  sqlite3_finalize(check);
  return ok;
}

// The whole database in one step: a single read snapshot that writers do not wait for (WAL).
std::string Copy(sqlite3* source, sqlite3* target) {
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  if (!backup) return std::string("a cópia não começou: ") + sqlite3_errmsg(target);
  int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return std::string("a cópia falhou: ") + sqlite3_errstr(rc);
  // The copy stands alone: its pages go into the file itself, not a log beside it.
  if (sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return std::string("a cópia não fechou: ") + sqlite3_errmsg(target);
  return IntegrityOk(target) ? "" : "a cópia não passou na verificação de integridade";
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

std::string Refusal(const std::string& db_path, const std::string& to_path) {
  std::error_code error;
  if (!fs::is_regular_file(db_path, error)) return "o banco de dados " + db_path + " não existe";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    if (SameFile(db_path + suffix, to_path) || to_path == db_path + suffix)
      return "a cópia não pode ser o próprio banco de dados";
  fs::path folder = fs::absolute(to_path, error).parent_path();
  if (!fs::is_directory(folder, error)) return "a pasta " + folder.string() + " não existe";
  return {};
}

// The copy holds password hashes: readable by its owner alone from its first byte.
bool CreatePrivate(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool SyncFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool ok = fsync(fileno(file)) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

std::string BackupDatabase(const std::string& db_path, const std::string& to_path) {
  // PostgreSQL's own tools copy a live database (and its replicas) better than this one could.
  if (IsPostgresTarget(db_path))
    return "no PostgreSQL a cópia é feita pelas ferramentas dele (pg_dump -Fc, réplicas): "
           "veja docs/school-network.md";
  if (std::string refusal = Refusal(db_path, to_path); !refusal.empty()) return refusal;
  const std::string partial = to_path + ".parcial";
  std::error_code ignored;
  fs::remove(partial, ignored);
  std::string error;
  if (!CreatePrivate(partial)) return "não foi possível criar " + partial;
  {
    Connection source = OpenFile(db_path, false, error);
    Connection target = source ? OpenFile(partial, true, error) : nullptr;
    if (target) error = Copy(source.get(), target.get());
  }
  if (error.empty() && !SyncFile(partial)) error = "não foi possível gravar " + partial;
  if (error.empty()) {
    fs::rename(partial, to_path, ignored);
    if (ignored) error = "não foi possível renomear a cópia para " + to_path;
  }
  if (!error.empty()) fs::remove(partial, ignored);
  return error;
}

}  // namespace Server
