#pragma once
// Creates and upgrades the database schema, the same on SQLite and PostgreSQL.

namespace Server {

class Database;

bool Migrate(Database& db);
// The version Migrate brings a database to.
int SchemaVersion();

}  // namespace Server
