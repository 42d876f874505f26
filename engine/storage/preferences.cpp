/*
 * Keeps typed values by key in one SQLite table through a single shared connection. Getters and
 * setters go through Db(), which opens the default file if nothing is open; each row carries a
 * kind beside its value, and the getters check it.
 */
#include "engine/storage/preferences.h"

#include "engine/storage/data_folder.h"
#include "engine/storage/sqlite_db.h"

namespace Engine {
namespace {

// These numbers are stored in the file, and SqliteDb::Put() tests for 1 and 2 directly, so they
// must not change.
enum Kind { kInt = 1, kFloat = 2, kText = 3 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value) WITHOUT ROWID;";
constexpr const char* kSelect = "SELECT kind, value FROM prefs WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)";

Storage::SqliteDb& Connection() {
  static Storage::SqliteDb db;
  return db;
}

Storage::SqliteDb& Db() {
  Storage::SqliteDb& db = Connection();
  // After Close() this opens the default file, even if Open() had been given another path.
  if (!db.IsOpen()) db.Open(DataFolder::File("preferences.sqlite3"), kSchema);
  return db;
}

std::optional<Storage::SqliteDb::Row> Find(std::string_view key, Kind kind) {
  auto row = Db().Lookup(kSelect, {key});
  if (!row || row->kind != kind) return {};
  return row;
}

}  // namespace

bool Preferences::Open(const std::string& path) {
  return Connection().Open(path, kSchema);
}

void Preferences::Close() {
  Connection().Close();
}

bool Preferences::HasKey(std::string_view key) {
  // Does not look at the kind: for a key stored as text this is true while GetInt() returns its
  // fallback.
  return Db().Lookup(kSelect, {key}).has_value();
}

void Preferences::DeleteKey(std::string_view key) {
  Db().Run("DELETE FROM prefs WHERE key = ?1", {key});
}

void Preferences::DeleteAll() {
  Db().Run("DELETE FROM prefs", {});
}

int Preferences::GetInt(std::string_view key, int fallback) {
  auto row = Find(key, kInt);
  return row ? int(row->integer) : fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) {
  auto row = Find(key, kFloat);
  return row ? float(row->number) : fallback;
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) {
  auto row = Find(key, kText);
  return row ? row->text : std::string(fallback);
}

void Preferences::SetInt(std::string_view key, int value) {
  Storage::SqliteDb::Row row;
  row.integer = value;
  Db().Put(kUpsert, key, kInt, row);
}

// Replaces the whole row, so a key that held text becomes a float.
void Preferences::SetFloat(std::string_view key, float value) {
  Storage::SqliteDb::Row row;
  row.number = value;
  Db().Put(kUpsert, key, kFloat, row);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  Storage::SqliteDb::Row row;
  row.text = value;
  Db().Put(kUpsert, key, kText, row);
}

}  // namespace Engine
