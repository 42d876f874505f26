#include "server/migrate.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

#include "server/database.h"
#include "server/schema.h"

namespace Server {
namespace {

struct Column {
  std::string name;
  enum Kind { kInteger, kText, kBlob } kind = kText;
  bool row_id = false;  // the table's own integer id, numbered by the database
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::set<std::string> parents;  // the tables its foreign keys point to
};

// Names come from a file, so they reach SQL only when they are plain words, and quoted.
bool PlainName(const std::string& name) {
  return !name.empty() && name.size() < 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  }) && !std::isdigit(static_cast<unsigned char>(name[0]));
}

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// SQLite's rules of type affinity, for the declared types of a column.
Column::Kind KindOf(std::string declared) {
  std::transform(declared.begin(), declared.end(), declared.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (declared.find("INT") != std::string::npos) return Column::kInteger;
  if (declared.find("BLOB") != std::string::npos || declared.empty()) return Column::kBlob;
  return Column::kText;
}

std::int64_t CountRows(Database& db, const std::string& table, bool* ok) {
  Statement* count = db.Prepare("SELECT COUNT(*) FROM " + Quoted(table));
  *ok = count && count->Step();
  return *ok ? count->Int(0) : 0;
}

// The source's tables with their columns and foreign keys (the source is always SQLite).
std::string ReadSourceTables(Database& source, std::vector<Table>& tables) {
  for (const std::string& name : TableNames(source)) {
    if (!PlainName(name)) return "a tabela " + name + " da origem tem um nome que não se copia";
    Table table{name, {}, {}};
    Statement* columns = source.Prepare("SELECT name, type, pk FROM pragma_table_info(?)");
    if (!columns) return "não foi possível ler as colunas da tabela " + name;
    columns->Bind(1, name);
    int key_columns = 0;
    while (columns->Step()) {
      Column column{columns->Text(0), KindOf(columns->Text(1)), columns->Int(2) > 0};
      if (!PlainName(column.name))
        return "a coluna " + column.name + " da tabela " + name + " tem um nome que não se copia";
      key_columns += column.row_id ? 1 : 0;
      table.columns.push_back(column);
    }
    // Only a lone integer key is a row id; the columns of a composite key are plain values.
    for (Column& column : table.columns)
      column.row_id = column.row_id && key_columns == 1 && column.kind == Column::kInteger;
    Statement* keys = source.Prepare("SELECT \"table\" FROM pragma_foreign_key_list(?)");
    if (!keys) return "não foi possível ler as chaves da tabela " + name;
    keys->Bind(1, name);
    while (keys->Step())
      if (keys->Text(0) != name) table.parents.insert(keys->Text(0));
    tables.push_back(std::move(table));
  }
  source.ReleaseStatements();
  return {};
}

// Parents before children, so that every foreign key finds its row already there.
std::string SortByForeignKeys(std::vector<Table>& tables) {
  std::vector<Table> sorted;
  std::set<std::string> placed;
  while (!tables.empty()) {
    auto ready = std::find_if(tables.begin(), tables.end(), [&](const Table& table) {
      return std::all_of(table.parents.begin(), table.parents.end(),
                         [&](const std::string& parent) { return placed.count(parent) > 0; });
    });
    if (ready == tables.end())
      return "as chaves estrangeiras da tabela " + tables[0].name +
             " apontam para uma tabela que não existe ou formam um ciclo";
    placed.insert(ready->name);
    sorted.push_back(std::move(*ready));
    tables.erase(ready);
  }
  tables = std::move(sorted);
  return {};
}

// What the migrations alone put into a new database (default settings and the like): a target
// holding just that is empty.
std::map<std::string, std::int64_t> FreshCounts() {
  std::map<std::string, std::int64_t> counts;
  Database fresh;
  if (!fresh.Open(":memory:")) return counts;
  for (const std::string& table : TableNames(fresh)) {
    bool ok = false;
    std::int64_t rows = CountRows(fresh, table, &ok);
    if (ok && rows > 0) counts[table] = rows;
  }
  return counts;
}

// Only the game's tables count: the engine may keep its own beside them.
std::string CheckTargetEmpty(Database& target, const std::vector<Table>& tables,
                             std::map<std::string, std::int64_t>& seeded) {
  std::map<std::string, std::int64_t> fresh = FreshCounts();
  for (const Table& game_table : tables) {
    const std::string& table = game_table.name;
    bool ok = false;
    std::int64_t rows = CountRows(target, table, &ok);
    if (!ok) return "não foi possível contar as linhas da tabela " + table + " do destino";
    auto expected = fresh.find(table);
    if (rows != (expected == fresh.end() ? 0 : expected->second))
      return "o destino já tem dados (tabela " + table + ": " + std::to_string(rows) +
             " linhas): a migração precisa de um banco de dados vazio";
    if (rows > 0) seeded[table] = rows;
  }
  target.ReleaseStatements();
  return {};
}

std::string CopyRows(Database& source, Database& target, const Table& table) {
  std::string names, marks;
  for (const Column& column : table.columns) {
    names += (names.empty() ? "" : ", ") + Quoted(column.name);
    marks += marks.empty() ? "?" : ", ?";
  }
  // In SQLite's own row order: a row number the target keeps beside the game's columns (as the
  // newest token is found by) numbers the rows in the same order.
  Statement* read =
      source.Prepare("SELECT " + names + " FROM " + Quoted(table.name) + " ORDER BY rowid");
  Statement* write = target.Prepare("INSERT INTO " + Quoted(table.name) + " (" + names +
                                    ") VALUES (" + marks + ")");
  if (!read || !write) return "a tabela " + table.name + " não tem as mesmas colunas no destino";
  while (read->Step()) {
    write->Reset();
    for (int i = 0; i < static_cast<int>(table.columns.size()); ++i) {
      const Column& column = table.columns[i];
      if (read->IsNull(i)) {
        write->BindNull(i + 1);
      } else if (column.kind == Column::kInteger) {
        // SQLite keeps any value in any column: one that is not a number would become a 0.
        if (!read->IsInteger(i))
          return "a coluna " + column.name + " da tabela " + table.name +
                 " tem um valor que não é número inteiro";
        write->Bind(i + 1, read->Int(i));
      } else if (column.kind == Column::kBlob) {
        write->BindBlob(i + 1, read->Text(i));
      } else {
        write->Bind(i + 1, read->Text(i));
      }
    }
    if (!write->Run()) return "uma linha da tabela " + table.name + " não entrou no destino";
  }
  source.ReleaseStatements();
  target.ReleaseStatements();
  return {};
}

// New rows after the move get ids above the copied ones (PostgreSQL numbers them from a
// sequence, which the explicit ids of the copy did not advance; SQLite needs nothing).
std::string MoveSequences(Database& target, const Table& table) {
  if (!target.IsPostgres()) return {};
  for (const Column& column : table.columns) {
    if (!column.row_id) continue;
    Statement* move =
        target.Prepare("SELECT setval(pg_get_serial_sequence(?, ?), (SELECT COALESCE(MAX(" +
                       Quoted(column.name) + "), 0) + 1 FROM " + Quoted(table.name) + "), false)");
    if (!move) return "a numeração da tabela " + table.name + " não se lê";
    move->Bind(1, table.name).Bind(2, column.name);
    if (!move->Run()) return "a numeração da tabela " + table.name + " não avançou";
  }
  target.ReleaseStatements();
  return {};
}

std::string CheckCounts(Database& source, Database& target, const std::vector<Table>& tables) {
  for (const Table& table : tables) {
    bool read_ok = false, written_ok = false;
    std::int64_t read = CountRows(source, table.name, &read_ok);
    std::int64_t written = CountRows(target, table.name, &written_ok);
    if (!read_ok || !written_ok || read != written)
      return "a contagem da tabela " + table.name + " não confere (origem " + std::to_string(read) +
             ", destino " + std::to_string(written) + ")";
  }
  source.ReleaseStatements();
  target.ReleaseStatements();
  return {};
}

std::string CopyAll(Database& source, Database& target, const MigrateProgress& progress) {
  std::vector<Table> tables;
  std::string error = ReadSourceTables(source, tables);
  if (error.empty()) error = SortByForeignKeys(tables);
  const std::vector<std::string> target_tables = TableNames(target);
  for (const Table& table : tables)
    if (error.empty() &&
        !std::binary_search(target_tables.begin(), target_tables.end(), table.name))
      error = "a tabela " + table.name + " da origem não existe no destino";
  if (!error.empty()) return error;

  Transaction read(source, false);
  Transaction write(target);
  // Emptiness is judged inside the copy's transaction: of two copies started at once onto one
  // target, the second waits here until the first has ended, then finds its rows (SQLite's write
  // transaction waits by itself; PostgreSQL's statements would only wait at the first clash).
  if (target.IsPostgres() && !target.Exec("SELECT pg_advisory_xact_lock(7302)"))
    error = "não foi possível reservar o destino para a cópia";
  std::map<std::string, std::int64_t> seeded;
  if (error.empty()) error = CheckTargetEmpty(target, tables, seeded);
  if (!error.empty()) {
    write.Fail();
    return error;
  }
  // The rows a fresh schema starts with give way to the school's own.
  for (const auto& [table, rows] : seeded)
    if (!target.Exec("DELETE FROM " + Quoted(table))) error = "a tabela " + table + " não esvaziou";
  std::int64_t total = 0;
  for (const Table& table : tables) {
    if (!error.empty()) break;
    bool ok = false;
    std::int64_t rows = CountRows(source, table.name, &ok);
    if (progress)
      progress("Copiando tabela " + table.name + ": " + std::to_string(rows) + " linhas");
    error = CopyRows(source, target, table);
    if (error.empty()) error = MoveSequences(target, table);
    total += rows;
  }
  if (error.empty()) error = CheckCounts(source, target, tables);
  if (error.empty() && !write.Commit()) error = "o destino não confirmou a gravação";
  if (!error.empty()) {
    write.Fail();
    return error + ": nada foi gravado no destino";
  }
  if (progress)
    progress("Contagens conferidas: " + std::to_string(tables.size()) + " tabelas, " +
             std::to_string(total) + " linhas");
  return {};
}

int SourceVersion(Database& source, bool* ok) {
  Statement* version = source.Prepare("PRAGMA user_version");
  *ok = version && version->Step();
  int value = *ok ? static_cast<int>(version->Int(0)) : 0;
  source.ReleaseStatements();
  return value;
}

// A readable SQLite file of this server's schema or an older one.
std::string CheckSource(const std::string& from) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(from, error)) return "a origem " + from + " não existe";
  Database reader;
  bool ok = false;
  int version = reader.OpenReader(from) ? SourceVersion(reader, &ok) : 0;
  if (ok) ok = !TableNames(reader).empty();
  if (!ok) return "a origem " + from + " não é um banco de dados do servidor";
  if (version > SchemaVersion())
    return "a origem " + from + " foi gravada por uma versão mais nova do servidor (esquema " +
           std::to_string(version) + "; esta conhece até o " + std::to_string(SchemaVersion()) +
           "): migre com a versão que a gravou";
  return {};
}

}  // namespace

std::vector<std::string> TableNames(Database& db) {
  const char* sql =
      db.IsPostgres()
          ? "SELECT table_name FROM information_schema.tables WHERE table_schema = "
            "current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name"
          : "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\' ORDER BY name";
  std::vector<std::string> names;
  Statement* list = db.Prepare(sql);
  while (list && list->Step()) names.push_back(list->Text(0));
  db.ReleaseStatements();
  return names;
}

std::string MigrateDatabase(const std::string& from, const std::string& to,
                            const MigrateProgress& progress) {
  if (std::string error = CheckSource(from); !error.empty()) return error;
  Database source;
  if (!source.Open(from)) return "não foi possível abrir a origem " + from;
  Database target;
  if (!target.Open(to))
    return "não foi possível abrir o destino (o endereço, o acesso ou a versão)";
  return CopyAll(source, target, progress);
}

}  // namespace Server
