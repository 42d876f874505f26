#pragma once
// Creates and upgrades the database schema (tracked by PRAGMA user_version).

namespace Server {

class Database;

bool Migrate(Database& db);
// The version Migrate brings a database to.
int SchemaVersion();

}  // namespace Server
