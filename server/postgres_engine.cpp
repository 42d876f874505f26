// The PostgreSQL engine, through libpq: statements prepared once per connection, values sent as
// text (the server infers their types from the SQL), blobs as BYTEA in binary.
#include <libpq-fe.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "server/db_engine.h"
#include "server/log.h"
#include "server/postgres.h"

namespace Server {
namespace {

// Type numbers of PostgreSQL's catalog (pg_type), stable across versions.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kNumericOid = 1700;

// Lets Result free what libpq allocated on every way out of a function.
struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// What the statements of one connection share with it.
struct Session {
  // The engine owns this struct and its statements hold a reference to it, so no statement may be
  // used after its engine is gone.
  PGconn* conn = nullptr;
  int changes = 0;
  bool retryable = false;
  int next_name = 0;

  // Notes whether a failed command lost a race that a new try may win.
  bool Check(const Result& result, const std::string& sql) {
    // A null result (libpq had no memory or could not send) reads as a fatal error with no
    // SQLSTATE, which is why the message is then taken from the connection.
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    const std::string code = state ? state : "";
    // 40001: serialization failure; 40P01: deadlock detected. The statements after one in the
    // same transaction fail too (25P02) and keep the verdict until the next Begin.
    if (code == "25P02") return false;
    // A lost race is not logged, as the caller can learn of it from LastFailureRetryable and try
    // again.
    retryable = code == "40001" || code == "40P01";
    const char* message = result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn);
    if (!retryable) LogError(std::string("SQL failed: ") + message, sql.substr(0, 200));
    return false;
  }
};

// One prepared statement with its bound values and, once run, its whole result. Binding only
// stores values; the first Step sends them, and later Steps walk the rows already received. To run
// it again, call Reset and bind anew.
class PostgresStatement final : public Statement {
 public:
  // Every parameter starts without a value, so one that is never bound is sent as NULL.
  PostgresStatement(Session& session, std::string name, std::string sql, int params)
      : session_(session),
        name_(std::move(name)),
        sql_(std::move(sql)),
        values_(params),
        formats_(params, 0) {}

  Statement& Bind(int index, std::int64_t value) override {
    return Set(index, std::to_string(value), 0);
  }
  Statement& Bind(int index, std::string_view text) override {
    return Set(index, std::string(text), 0);
  }
  // Format 1 sends the bytes raw, so a blob may hold zero bytes and needs no escaping.
  Statement& BindBlob(int index, const std::string& bytes) override { return Set(index, bytes, 1); }
  Statement& BindNull(int index) override {
    if (index >= 1 && index <= int(values_.size())) values_[index - 1].reset();
    return *this;
  }

  // Runs the command on the first call, then moves one row at a time: two rows give true, true,
  // false. A command without rows gives false even when it succeeded; `failed_` keeps a failed one
  // from being sent again before Reset.
  bool Step() override {
    if (!result_ && !failed_ && !Execute()) return false;
    if (!result_) return false;
    return ++row_ < PQntuples(result_.get());
  }

  // This clears the bound values too, so each parameter must be bound again before the next run.
  void Reset() override {
    result_.reset();
    row_ = -1;
    failed_ = false;
    for (auto& value : values_) value.reset();
    std::fill(formats_.begin(), formats_.end(), 0);
  }

  // NULL and a position outside the result give 0. Booleans arrive as "t" or "f" and become 1 or
  // 0; for other types the parse stops at the first character that is no digit, so "12.50" gives
  // 12.
  std::int64_t Int(int column) const override {
    const char* value = Value(column);
    if (!value) return 0;
    if (PQftype(result_.get(), column) == kBoolOid) return value[0] == 't' ? 1 : 0;
    return std::strtoll(value, nullptr, 10);
  }

  std::string Text(int column) const override {
    const char* value = Value(column);
    if (!value) return "";
    const Oid type = PQftype(result_.get(), column);
    if (type == kBoolOid) return value[0] == 't' ? "1" : "0";
    // Results are asked for as text, so a BYTEA value arrives escaped and has to be turned back
    // into its bytes. libpq allocates that buffer, and PQfreemem must release it.
    if (type == kByteaOid) {
      size_t size = 0;
      unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &size);
      std::string out(reinterpret_cast<const char*>(bytes), bytes ? size : 0);
      PQfreemem(bytes);
      return out;
    }
    return std::string(value, PQgetlength(result_.get(), row_, column));
  }

  bool IsNull(int column) const override { return Value(column) == nullptr; }

  bool IsInteger(int column) const override {
    const char* value = Value(column);
    if (!value) return false;
    const Oid type = PQftype(result_.get(), column);
    // PostgreSQL gives NUMERIC for some whole-number results, such as SUM over a BIGINT column, so
    // the written form decides: "7" counts as an integer, "7.00" does not.
    if (type == kNumericOid) return std::string_view(value).find('.') == std::string_view::npos;
    return type == kInt8Oid || type == kInt4Oid || type == kInt2Oid || type == kBoolOid;
  }

  int ColumnCount() const override { return result_ ? PQnfields(result_.get()) : 0; }

  std::string ColumnName(int column) const override {
    const char* name = result_ ? PQfname(result_.get(), column) : nullptr;
    return name ? name : "";
  }

 private:
  // Parameters count from 1, the vectors from 0. An index out of range is ignored, and returning
  // the statement lets calls be chained.
  Statement& Set(int index, std::string value, int format) {
    if (index < 1 || index > int(values_.size())) return *this;
    values_[index - 1] = std::move(value);
    formats_[index - 1] = format;
    return *this;
  }

  bool Execute() {
    std::vector<const char*> values(values_.size());
    std::vector<int> lengths(values_.size());
    // The pointers lead into `values_`, which stays unchanged during the call. A null pointer
    // means SQL NULL; libpq uses the length only for binary values and reads text up to its
    // terminating zero.
    for (size_t i = 0; i < values_.size(); ++i) {
      values[i] = values_[i] ? values_[i]->data() : nullptr;
      lengths[i] = values_[i] ? int(values_[i]->size()) : 0;
    }
    Result result(PQexecPrepared(session_.conn, name_.c_str(), int(values.size()), values.data(),
                                 lengths.data(), formats_.data(), 0));
    if (!session_.Check(result, sql_)) {
      failed_ = true;
      return false;
    }
    // PQcmdTuples gives an empty string for commands that count no rows, which becomes 0.
    session_.changes = std::atoi(PQcmdTuples(result.get()));
    result_ = std::move(result);
    row_ = -1;
    return true;
  }

  // The one gate to the cells: null stands for SQL NULL as well as for no current row or no such
  // column. The pointer belongs to `result_` and dies with it at Reset.
  const char* Value(int column) const {
    if (!result_ || row_ < 0 || row_ >= PQntuples(result_.get()) || column < 0 ||
        column >= PQnfields(result_.get()) || PQgetisnull(result_.get(), row_, column))
      return nullptr;
    return PQgetvalue(result_.get(), row_, column);
  }

  Session& session_;
  std::string name_;
  std::string sql_;
  std::vector<std::optional<std::string>> values_;
  std::vector<int> formats_;
  Result result_;
  int row_ = -1;
};

// Owns the connection from construction on and closes it at the end. Commands sent through Exec
// and through compiled statements report to the same Session, so Changes and LastFailureRetryable
// speak of the connection as a whole.
class PostgresEngine final : public Engine {
 public:
  PostgresEngine(PGconn* conn, bool read_only) : read_only_(read_only) { session_.conn = conn; }
  ~PostgresEngine() override { PQfinish(session_.conn); }

  std::unique_ptr<Statement> Compile(const std::string& sql) override {
    int params = 0;
    std::vector<bool> used;
    const std::string text = PostgresPlaceholders(sql, &params, &used);
    // The server infers each parameter's type from where it stands; one the SQL leaves out
    // (SQLite accepts that) has no place to infer from, and is taken as text.
    std::vector<Oid> types(params, 0);
    // With only ?1 and ?3 in the SQL, `params` is 3 and number 2 is unused, so the types become 0,
    // text, 0, where 0 leaves the choice to the server.
    for (int i = 1; i <= params; ++i)
      if (i >= int(used.size()) || !used[i]) types[i - 1] = kTextOid;
    // A prepared name must be unique within its connection, so the counter only goes up.
    std::string name = "z" + std::to_string(++session_.next_name);
    Result prepared(PQprepare(session_.conn, name.c_str(), text.c_str(), params, types.data()));
    if (!session_.Check(prepared, sql)) return nullptr;
    return std::make_unique<PostgresStatement>(session_, std::move(name), sql, params);
  }

  bool Exec(const std::string& sql) override {
    // After a failed statement PostgreSQL only rolls back: a COMMIT then keeps nothing.
    if (sql == "COMMIT" && PQtransactionStatus(session_.conn) == PQTRANS_INERROR) {
      Result rollback(PQexec(session_.conn, "ROLLBACK"));
      LogError("A transaction with a failed statement was rolled back");
      return false;
    }
    Result result(PQexec(session_.conn, sql.c_str()));
    if (!session_.Check(result, sql)) return false;
    session_.changes = std::atoi(PQcmdTuples(result.get()));
    return true;
  }

  // lastval() gives the number last drawn from any sequence in this session, so call it right
  // after the insert. An insert with an explicit id draws none, and before the first draw the
  // query fails and 0 is returned.
  std::int64_t LastInsertId() override {
    Result result(PQexec(session_.conn, "SELECT lastval()"));
    if (!session_.Check(result, "SELECT lastval()") || PQntuples(result.get()) != 1) return 0;
    return std::strtoll(PQgetvalue(result.get(), 0, 0), nullptr, 10);
  }

  int Changes() const override { return session_.changes; }
  // A transaction with a failed statement still counts as open until it is rolled back.
  bool InTransaction() const override { return PQtransactionStatus(session_.conn) != PQTRANS_IDLE; }
  // Clears the verdict of the previous transaction, so a retry is judged on its own failures. The
  // snapshot is used only for a read on a read-only connection; other transactions get a plain
  // BEGIN.
  bool Begin(bool write) override {
    session_.retryable = false;
    // Read routes see one snapshot, as a SQLite read transaction does.
    return Exec(write || !read_only_ ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  }
  bool LastFailureRetryable() const override { return session_.retryable; }

 private:
  Session session_;
  bool read_only_;
};

// Without a processor of its own, libpq prints notices to stderr. Errors are not affected, as they
// come with the results.
void IgnoreNotice(void*, const char*) {}

// Times are kept as local "yyyy-MM-dd HH:mm:ss" texts made by the database: its session keeps
// this process's offset from UTC, as SQLite's 'localtime' does, wherever the server runs.
std::string LocalZoneSql() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // An offset of -10800 seconds gives -180 minutes and "-03:00"; 19800 gives "+05:30". The sign is
  // written apart from the hours because an offset of -30 minutes has 0 hours, which would lose
  // it.
  long minutes = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "SET TIME ZONE INTERVAL '%c%02ld:%02ld' HOUR TO MINUTE",
                minutes < 0 ? '-' : '+', std::labs(minutes) / 60, std::labs(minutes) % 60);
  return text;
}

}  // namespace

// Copies the SQL in one pass and rewrites only the placeholders. A bare ? takes the number after
// the highest so far, as in SQLite: "?, ?3, ?" becomes "$1, $3, $4" and `count` gets 4.
std::string PostgresPlaceholders(std::string_view sql, int* count, std::vector<bool>* used) {
  std::string out;
  out.reserve(sql.size() + 8);
  int largest = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    // A doubled quote inside a literal needs no special case: 'it''s' is copied as two literals
    // side by side, with the same text as result.
    if (c == '\'' || c == '"') {  // a literal or a quoted name, to its closing quote
      const size_t end = sql.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
      out.append(sql.substr(i, stop - i));
      // The loop's own ++i then lands on the first character after the copied part.
      i = stop - 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const size_t end = sql.find('\n', i);
      const size_t stop = end == std::string_view::npos ? sql.size() : end;
      out.append(sql.substr(i, stop - i));
      i = stop - 1;
    } else if (c == '?') {
      size_t digits = i + 1;
      while (digits < sql.size() && sql[digits] >= '0' && sql[digits] <= '9') ++digits;
      int number = digits > i + 1
                       ? std::atoi(std::string(sql.substr(i + 1, digits - i - 1)).c_str())
                       : largest + 1;
      largest = std::max(largest, number);
      if (used) {
        // Numbers start at 1, so entry 0 stays unused and number N needs N + 1 entries; taking the
        // larger size keeps a low number from cutting off higher ones.
        used->resize(std::max<size_t>(used->size(), number + 1));
        (*used)[number] = true;
      }
      out += '$' + std::to_string(number);
      i = digits - 1;
    } else {
      out += c;
    }
  }
  if (count) *count = largest;
  return out;
}

// libpq's own parser finds the password wherever the URI may carry it, before the host or among
// the query parameters. Only the string is looked at, not the environment, and an empty password
// does not count.
bool UriHasPassword(const std::string& uri) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
  PQfreemem(error);
  if (!options) return false;
  bool found = false;
  for (PQconninfoOption* option = options; option->keyword; ++option)
    if (std::string_view(option->keyword) == "password" && option->val && *option->val)
      found = true;
  PQconninfoFree(options);
  return found;
}

// With a password present, only the scheme up to "://" is kept; user, host and database give way
// to the stars as well.
std::string UriForLog(const std::string& uri) {
  if (!UriHasPassword(uri)) return uri;
  return uri.substr(0, uri.find("://") + 3) + "***";
}

std::unique_ptr<Engine> OpenPostgres(const std::string& uri, bool read_only) {
  if (UriHasPassword(uri)) {
    LogError("A PostgreSQL URI must not hold the password (use PGPASSFILE or ~/.pgpass)");
    return nullptr;
  }
  PGconn* conn = PQconnectdb(uri.c_str());
  // A failed attempt usually still returns a connection object, which holds the error message and
  // must be released; PQfinish accepts null.
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    LogError("Cannot open the database " + uri + ": " +
             (conn ? PQerrorMessage(conn) : "no memory"));
    PQfinish(conn);
    return nullptr;
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  // From here the engine owns the connection, so when a setting below fails, returning null also
  // closes it.
  auto engine = std::make_unique<PostgresEngine>(conn, read_only);
  if (engine->Exec("SET client_encoding TO 'UTF8'") && engine->Exec(LocalZoneSql())) return engine;
  return nullptr;
}

}  // namespace Server
