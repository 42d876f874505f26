/*
 * Brings a SQLite or PostgreSQL database from the schema version it holds to the newest one this
 * program knows. The version is the number of kMigrations entries already applied, so it is also
 * the index of the next entry to run. Migrate is the way in: on PostgreSQL it first takes a lock
 * and makes the version table, then on either engine Upgrade reads the version and runs the
 * missing entries in order. Each entry is committed together with its new version number, so a
 * failing step leaves the database at the last version completed.
 */
#include "server/schema.h"

#include <string>

#include "server/database.h"
#include "server/log.h"

namespace Server {
namespace {

// One schema step in both dialects. The two texts share one version number, so they must leave the
// same tables and columns behind, or queries written for one engine would break on the other.
// Neither text may hold its own BEGIN or COMMIT, because Upgrade wraps it in a transaction, nor a
// command that refuses to run inside one, such as VACUUM. Each must end with a semicolon, as the
// statement that stores the version is joined straight after it.
struct Migration {
  // An INTEGER PRIMARY KEY is the row's own number here, so an insert that leaves out the id gets
  // one without a sequence. SQLite refuses an expression as the default of a column added to a
  // table with rows, so the tokens step adds expires_at with a constant '' and then fills the
  // existing rows with an UPDATE.
  const char* sqlite;
  // Integers are BIGINT because PostgreSQL's INTEGER has 32 bits, while SQLite's holds up to 64.
  // Times are text made by to_char in the shape of SQLite's datetime(), for example '2024-03-01
  // 08:05:00', so both engines store the same 19 characters and sorting the text sorts by time.
  // The column right needs its quotes, as the word is reserved in PostgreSQL, and queries that
  // name it there must quote it too.
  const char* postgres;
};

// Each entry upgrades the schema by one version, the same on both engines; never edit an entry
// once shipped.
const Migration kMigrations[] = {
    {R"sql(
CREATE TABLE hqs (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE schools (id INTEGER PRIMARY KEY, hq_id INTEGER NOT NULL REFERENCES hqs(id),
  name TEXT NOT NULL);
CREATE TABLE classes (
  id INTEGER PRIMARY KEY, school_id INTEGER NOT NULL REFERENCES schools(id),
  code TEXT NOT NULL UNIQUE, name TEXT NOT NULL, short_name TEXT NOT NULL DEFAULT '',
  grade INTEGER NOT NULL DEFAULT 0, require_verification INTEGER NOT NULL DEFAULT 0,
  king_id INTEGER NOT NULL DEFAULT 0, score INTEGER NOT NULL DEFAULT 0,
  right INTEGER NOT NULL DEFAULT 0, wrong INTEGER NOT NULL DEFAULT 0,
  boss_hp INTEGER NOT NULL DEFAULT 300000, boss_level INTEGER NOT NULL DEFAULT 1,
  boss_time TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE users (
  id INTEGER PRIMARY KEY, role_id INTEGER NOT NULL DEFAULT 2,
  email TEXT UNIQUE, username TEXT UNIQUE, password_hash TEXT,
  nickname TEXT NOT NULL DEFAULT '', name TEXT NOT NULL DEFAULT '',
  guardian_email TEXT NOT NULL DEFAULT '', phone_number TEXT NOT NULL DEFAULT '',
  is_guest INTEGER NOT NULL DEFAULT 0, verified INTEGER NOT NULL DEFAULT 0,
  underaged INTEGER NOT NULL DEFAULT 0,
  experience INTEGER NOT NULL DEFAULT 0, magic_power INTEGER NOT NULL DEFAULT 0,
  combo INTEGER NOT NULL DEFAULT 0, combo_times INTEGER NOT NULL DEFAULT 0,
  combo_max INTEGER NOT NULL DEFAULT 0, king_times INTEGER NOT NULL DEFAULT 0,
  health INTEGER NOT NULL DEFAULT 1000,
  health_date TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  money INTEGER NOT NULL DEFAULT 0, answers INTEGER NOT NULL DEFAULT 0,
  right INTEGER NOT NULL DEFAULT 0, wrong INTEGER NOT NULL DEFAULT 0,
  likes INTEGER NOT NULL DEFAULT 0, likes_given INTEGER NOT NULL DEFAULT 0,
  avatar_json TEXT NOT NULL DEFAULT '', avatar_parts TEXT NOT NULL DEFAULT '',
  avatar_colors TEXT NOT NULL DEFAULT '', unlocked_elements TEXT NOT NULL DEFAULT '',
  mission_board TEXT NOT NULL DEFAULT '', mission_daily TEXT NOT NULL DEFAULT '',
  hunt_seconds INTEGER NOT NULL DEFAULT 0, max_hunt_seconds INTEGER NOT NULL DEFAULT 3600,
  hunt_date TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE tokens (hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE memberships (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  class_id INTEGER NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, class_id));
CREATE INDEX memberships_class ON memberships(class_id);
CREATE TABLE subjects (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE questions (
  id INTEGER PRIMARY KEY, subject_id INTEGER NOT NULL REFERENCES subjects(id),
  text TEXT NOT NULL, opt0 TEXT NOT NULL DEFAULT '', opt1 TEXT NOT NULL DEFAULT '',
  opt2 TEXT NOT NULL DEFAULT '', opt3 TEXT NOT NULL DEFAULT '', opt4 TEXT NOT NULL DEFAULT '',
  correct INTEGER NOT NULL, link TEXT NOT NULL DEFAULT '',
  image_filename TEXT NOT NULL DEFAULT '');
CREATE TABLE question_images (file_name TEXT PRIMARY KEY, data BLOB NOT NULL);
CREATE TABLE answers (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  question_id INTEGER NOT NULL REFERENCES questions(id) ON DELETE CASCADE,
  score INTEGER NOT NULL, searched INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  PRIMARY KEY (user_id, question_id));
CREATE TABLE quiz_items (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  question_id INTEGER NOT NULL REFERENCES questions(id) ON DELETE CASCADE,
  answered INTEGER NOT NULL DEFAULT 0, score INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, position));
CREATE TABLE feed (id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL, text TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE feed_classes (feed_id INTEGER NOT NULL REFERENCES feed(id) ON DELETE CASCADE,
  class_id INTEGER NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
  PRIMARY KEY (feed_id, class_id));
CREATE TABLE feed_likes (feed_id INTEGER NOT NULL REFERENCES feed(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (feed_id, user_id));
CREATE TABLE pokes (id INTEGER PRIMARY KEY,
  from_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  to_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  seen INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);
CREATE INDEX pokes_pair ON pokes(from_id, to_id);
CREATE TABLE badges (id INTEGER PRIMARY KEY, name TEXT NOT NULL, brief TEXT NOT NULL DEFAULT '',
  goal_key TEXT NOT NULL, goal_value INTEGER NOT NULL, rarity INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0);
CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE links (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE features (name TEXT PRIMARY KEY, message TEXT NOT NULL DEFAULT '',
  value INTEGER NOT NULL DEFAULT 0);
CREATE TABLE tovra (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL DEFAULT 0,
  class_id INTEGER NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
  target INTEGER NOT NULL DEFAULT 0, type TEXT NOT NULL, value TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE error_reports (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,
  version TEXT, log_type TEXT, scene TEXT, error TEXT, stack_trace TEXT, count INTEGER,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE question_reports (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,
  question_id INTEGER NOT NULL, note TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE question_requests (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
INSERT INTO settings(name, value) VALUES ('motd', ''), ('version_current', '0.1.0'),
  ('version_required', '0.1.0'), ('privacy_policy', 'Seus dados ficam na escola.');
INSERT INTO features(name, message, value) VALUES
  ('quiz', 'O quiz está em manutenção.', 0), ('battle', 'A caçada está fechada agora.', 0),
  ('ranking', 'O ranking está em manutenção.', 0), ('potion', '', 0);
)sql",
     // SQLite's NOCASE: a case-blind comparison the same queries can name.
     R"sql(
CREATE COLLATION nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
CREATE TABLE hqs (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE schools (id BIGSERIAL PRIMARY KEY, hq_id BIGINT NOT NULL REFERENCES hqs(id),
  name TEXT NOT NULL);
CREATE TABLE classes (
  id BIGSERIAL PRIMARY KEY, school_id BIGINT NOT NULL REFERENCES schools(id),
  code TEXT NOT NULL UNIQUE, name TEXT NOT NULL, short_name TEXT NOT NULL DEFAULT '',
  grade BIGINT NOT NULL DEFAULT 0, require_verification BIGINT NOT NULL DEFAULT 0,
  king_id BIGINT NOT NULL DEFAULT 0, score BIGINT NOT NULL DEFAULT 0,
  "right" BIGINT NOT NULL DEFAULT 0, wrong BIGINT NOT NULL DEFAULT 0,
  boss_hp BIGINT NOT NULL DEFAULT 300000, boss_level BIGINT NOT NULL DEFAULT 1,
  boss_time TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')));
CREATE TABLE users (
  id BIGSERIAL PRIMARY KEY, role_id BIGINT NOT NULL DEFAULT 2,
  email TEXT UNIQUE, username TEXT UNIQUE, password_hash TEXT,
  nickname TEXT NOT NULL DEFAULT '', name TEXT NOT NULL DEFAULT '',
  guardian_email TEXT NOT NULL DEFAULT '', phone_number TEXT NOT NULL DEFAULT '',
  is_guest BIGINT NOT NULL DEFAULT 0, verified BIGINT NOT NULL DEFAULT 0,
  underaged BIGINT NOT NULL DEFAULT 0,
  experience BIGINT NOT NULL DEFAULT 0, magic_power BIGINT NOT NULL DEFAULT 0,
  combo BIGINT NOT NULL DEFAULT 0, combo_times BIGINT NOT NULL DEFAULT 0,
  combo_max BIGINT NOT NULL DEFAULT 0, king_times BIGINT NOT NULL DEFAULT 0,
  health BIGINT NOT NULL DEFAULT 1000,
  health_date TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')),
  money BIGINT NOT NULL DEFAULT 0, answers BIGINT NOT NULL DEFAULT 0,
  "right" BIGINT NOT NULL DEFAULT 0, wrong BIGINT NOT NULL DEFAULT 0,
  likes BIGINT NOT NULL DEFAULT 0, likes_given BIGINT NOT NULL DEFAULT 0,
  avatar_json TEXT NOT NULL DEFAULT '', avatar_parts TEXT NOT NULL DEFAULT '',
  avatar_colors TEXT NOT NULL DEFAULT '', unlocked_elements TEXT NOT NULL DEFAULT '',
  mission_board TEXT NOT NULL DEFAULT '', mission_daily TEXT NOT NULL DEFAULT '',
  hunt_seconds BIGINT NOT NULL DEFAULT 0, max_hunt_seconds BIGINT NOT NULL DEFAULT 3600,
  hunt_date TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')));
-- rowid: SQLite numbers rows by itself, and the newest tokens are found by that number.
CREATE TABLE tokens (hash TEXT PRIMARY KEY, rowid BIGSERIAL NOT NULL,
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')));
CREATE TABLE memberships (
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  class_id BIGINT NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, class_id));
CREATE INDEX memberships_class ON memberships(class_id);
CREATE TABLE subjects (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE questions (
  id BIGSERIAL PRIMARY KEY, subject_id BIGINT NOT NULL REFERENCES subjects(id),
  text TEXT NOT NULL, opt0 TEXT NOT NULL DEFAULT '', opt1 TEXT NOT NULL DEFAULT '',
  opt2 TEXT NOT NULL DEFAULT '', opt3 TEXT NOT NULL DEFAULT '', opt4 TEXT NOT NULL DEFAULT '',
  correct BIGINT NOT NULL, link TEXT NOT NULL DEFAULT '',
  image_filename TEXT NOT NULL DEFAULT '');
CREATE TABLE question_images (file_name TEXT PRIMARY KEY, data BYTEA NOT NULL);
CREATE TABLE answers (
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  question_id BIGINT NOT NULL REFERENCES questions(id) ON DELETE CASCADE,
  score BIGINT NOT NULL, searched BIGINT NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')),
  PRIMARY KEY (user_id, question_id));
CREATE TABLE quiz_items (
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  position BIGINT NOT NULL,
  question_id BIGINT NOT NULL REFERENCES questions(id) ON DELETE CASCADE,
  answered BIGINT NOT NULL DEFAULT 0, score BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, position));
CREATE TABLE feed (id BIGSERIAL PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL, text TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')));
CREATE TABLE feed_classes (feed_id BIGINT NOT NULL REFERENCES feed(id) ON DELETE CASCADE,
  class_id BIGINT NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
  PRIMARY KEY (feed_id, class_id));
CREATE TABLE feed_likes (feed_id BIGINT NOT NULL REFERENCES feed(id) ON DELETE CASCADE,
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (feed_id, user_id));
CREATE TABLE pokes (id BIGSERIAL PRIMARY KEY,
  from_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  to_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  seen BIGINT NOT NULL DEFAULT 0, created_at BIGINT NOT NULL);
CREATE INDEX pokes_pair ON pokes(from_id, to_id);
CREATE TABLE badges (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, brief TEXT NOT NULL DEFAULT '',
  goal_key TEXT NOT NULL, goal_value BIGINT NOT NULL, rarity BIGINT NOT NULL DEFAULT 0,
  sort_order BIGINT NOT NULL DEFAULT 0);
CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE links (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE features (name TEXT PRIMARY KEY, message TEXT NOT NULL DEFAULT '',
  value BIGINT NOT NULL DEFAULT 0);
CREATE TABLE tovra (id BIGSERIAL PRIMARY KEY, user_id BIGINT NOT NULL DEFAULT 0,
  class_id BIGINT NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
  target BIGINT NOT NULL DEFAULT 0, type TEXT NOT NULL, value TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')));
CREATE TABLE error_reports (id BIGSERIAL PRIMARY KEY, user_id BIGINT NOT NULL,
  version TEXT, log_type TEXT, scene TEXT, error TEXT, stack_trace TEXT, count BIGINT,
  created_at TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')));
CREATE TABLE question_reports (id BIGSERIAL PRIMARY KEY, user_id BIGINT NOT NULL,
  question_id BIGINT NOT NULL, note TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')));
CREATE TABLE question_requests (id BIGSERIAL PRIMARY KEY, user_id BIGINT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')));
INSERT INTO settings(name, value) VALUES ('motd', ''), ('version_current', '0.1.0'),
  ('version_required', '0.1.0'), ('privacy_policy', 'Seus dados ficam na escola.');
INSERT INTO features(name, message, value) VALUES
  ('quiz', 'O quiz está em manutenção.', 0), ('battle', 'A caçada está fechada agora.', 0),
  ('ranking', 'O ranking está em manutenção.', 0), ('potion', '', 0);
)sql"},

    // Class kings and rankings read players by magic power: walk an index instead of sorting.
    {R"sql(
CREATE INDEX users_power ON users(magic_power DESC, id);
)sql",
     R"sql(
CREATE INDEX users_power ON users(magic_power DESC, id);
)sql"},

    // The school year and curriculum skill a question practises, for reports grouped by it.
    {R"sql(
ALTER TABLE questions ADD COLUMN tag TEXT NOT NULL DEFAULT '';
CREATE INDEX questions_tag ON questions(tag);
)sql",
     R"sql(
ALTER TABLE questions ADD COLUMN tag TEXT NOT NULL DEFAULT '';
CREATE INDEX questions_tag ON questions(tag);
)sql"},

    // Tokens expire (a use by the automatic sign-in renews them) and are counted per account.
    {R"sql(
ALTER TABLE tokens ADD COLUMN expires_at TEXT NOT NULL DEFAULT '';
UPDATE tokens SET expires_at = datetime('now', 'localtime', '+30 days');
CREATE INDEX tokens_user ON tokens(user_id);
)sql",
     R"sql(
ALTER TABLE tokens ADD COLUMN expires_at TEXT NOT NULL DEFAULT '';
UPDATE tokens SET expires_at = to_char(localtimestamp(0) + interval '30 days',
  'YYYY-MM-DD HH24:MI:SS');
CREATE INDEX tokens_user ON tokens(user_id);
)sql"},

    // Usage counts the clients send while "analytics_send" is on: daily totals, no account.
    {R"sql(
CREATE TABLE analytics_counts (day TEXT NOT NULL, event TEXT NOT NULL, name TEXT NOT NULL,
  count INTEGER NOT NULL, PRIMARY KEY (day, event, name));
INSERT INTO settings(name, value) VALUES ('analytics_send', '0');
)sql",
     R"sql(
CREATE TABLE analytics_counts (day TEXT NOT NULL, event TEXT NOT NULL, name TEXT NOT NULL,
  count BIGINT NOT NULL, PRIMARY KEY (day, event, name));
INSERT INTO settings(name, value) VALUES ('analytics_send', '0');
)sql"},

    // The teacher's page: its sign-ins (the cookie kept only as a digest) and the players'
    // question reports a teacher has handled.
    {R"sql(
CREATE TABLE professor_sessions (hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, csrf TEXT NOT NULL,
  expires_at TEXT NOT NULL);
CREATE INDEX professor_sessions_user ON professor_sessions(user_id);
ALTER TABLE question_reports ADD COLUMN resolved INTEGER NOT NULL DEFAULT 0;
)sql",
     R"sql(
CREATE TABLE professor_sessions (hash TEXT PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE, csrf TEXT NOT NULL,
  expires_at TEXT NOT NULL);
CREATE INDEX professor_sessions_user ON professor_sessions(user_id);
ALTER TABLE question_reports ADD COLUMN resolved BIGINT NOT NULL DEFAULT 0;
)sql"},
};

// SQLite keeps the version in the file's header; PostgreSQL in a table of its own.
int CurrentVersion(Database& db) {
  // The statement belongs to the database: it is not freed here, and it stays on its row after
  // this returns. Callers that go on to change the schema therefore call ReleaseStatements first.
  Statement* version =
      db.Prepare(db.IsPostgres() ? "SELECT version FROM schema_version" : "PRAGMA user_version");
  // No statement or no row counts as version 0, which is also what SQLite reports for a new file,
  // so an empty database starts with the first entry. If the version of a filled database could
  // not be read, that first entry would run again, stop at a CREATE of something that exists, and
  // make Upgrade roll back and return false.
  return version && version->Step() ? static_cast<int>(version->Int(0)) : 0;
}

std::string VersionSql(const Database& db, int version) {
  return db.IsPostgres() ? "UPDATE schema_version SET version = " + std::to_string(version) + ";"
                         : "PRAGMA user_version=" + std::to_string(version) + ";";
}

// Runs the entries the database lacks, oldest first, each in a transaction of its own. On
// PostgreSQL it relies on Migrate having made schema_version and holding the lock; otherwise two
// servers could read the same version and both run the same entry.
bool Upgrade(Database& db) {
  // The target is one past the last index of kMigrations, so a database already at the target
  // passes the check below and skips the loop.
  const int target = SchemaVersion();
  // A newer program's database: this one would write it without knowing its tables.
  if (CurrentVersion(db) > target) {
    // With six entries in the table, a database at version 7 ends here. No entry has run yet, so
    // its tables and its version stay as they were.
    LogError("The database was written by a newer version of the server");
    return false;
  }
  // The version read is the index of the first missing entry. At version 4, entries 0 to 3 are in
  // place, so the loop runs entry 4 (the usage counts) and entry 5 (the teacher's page) and ends
  // at version 6. Entries can therefore only be added at the end: one put in the middle would be
  // skipped by databases already past it and would shift the later ones.
  for (int version = CurrentVersion(db); version < target; ++version) {
    const Migration& migration = kMigrations[version];
    std::string step = std::string("BEGIN;") +
                       (db.IsPostgres() ? migration.postgres : migration.sqlite) +
                       VersionSql(db, version + 1) + "COMMIT;";
    // CurrentVersion left its statement standing on a row, and an unfinished read can get in the
    // way of changes to the schema. Do not use a Statement pointer obtained earlier beyond this
    // call.
    db.ReleaseStatements();
    if (!db.Exec(step)) {
      // A failed statement can leave the transaction open on this connection, where it would spoil
      // whatever runs next. The rollback also takes back the version number, which both engines
      // write inside the transaction. Its own result is ignored, as the step has failed either
      // way.
      db.Exec("ROLLBACK");
      // Entries committed in earlier rounds stay. If a database at version 2 completes entry 2 and
      // fails on entry 3, it remains at version 3, and the next Migrate starts again with entry 3.
      return false;
    }
  }
  return true;
}

}  // namespace

// Taken from the size of the table, so adding an entry raises the version with no second number to
// keep in step. It tells what this program expects, not what a given database holds.
int SchemaVersion() {
  return static_cast<int>(std::size(kMigrations));
}

// True means the schema is at SchemaVersion() and, on PostgreSQL, that the lock was given back. It
// can be called at every start: a database that is already current goes through without running an
// entry.
bool Migrate(Database& db) {
  // SQLite needs no preparation, since a new file already carries version 0 in its header.
  if (!db.IsPostgres()) return Upgrade(db);
  // Several servers may start at once on a new database: one migrates, the others wait for it
  // (the lock is the session's, let go below or when the connection ends).
  if (!db.Exec("SELECT pg_advisory_lock(7301)")) return false;
  // Done under the lock, so two servers cannot both find the table empty and insert a row each. On
  // a new database this leaves one row holding 0; on later starts both statements change nothing.
  // Upgrade runs only if this succeeds, as it reads and updates that row.
  const bool ok = db.Exec(
                      "CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL);"
                      "INSERT INTO schema_version SELECT 0 WHERE NOT EXISTS "
                      "(SELECT 1 FROM schema_version)") &&
                  Upgrade(db);
  // When the schema was already current, Upgrade's loop did not run and released nothing, so the
  // statement that read the version is still held here.
  db.ReleaseStatements();
  // The unlock stands first so that it runs after a failed upgrade too. With ok on the left, a
  // failure would skip it, and the other servers would wait for as long as this connection stayed
  // open.
  return db.Exec("SELECT pg_advisory_unlock(7301)") && ok;
}

}  // namespace Server
