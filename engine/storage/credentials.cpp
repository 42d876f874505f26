/*
 * Stores, loads and removes secrets by account, either through libsecret or in a small SQLite
 * table. Store(), Load() and Remove() first go through Decide(), which settles the backend once
 * and remembers it in the shared State until UseBackend() changes it. The database is opened when
 * a call first needs it, so a run that stays with the secret service does not open the file.
 */
#include "engine/storage/credentials.h"

#include <cstdlib>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/sqlite_db.h"

#ifdef ENGINE_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace Engine {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS secrets (account TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT "
    "NULL, value) WITHOUT ROWID;";
constexpr const char* kSelect = "SELECT kind, value FROM secrets WHERE account = ?1";
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO secrets (account, kind, value) VALUES (?1, ?2, ?3)";

// What UseBackend() asked for and what Decide() settled on; the two differ when the secret service
// was wanted but did not answer.
struct State {
  Credentials::Backend wanted = Credentials::Backend::Auto;
  Credentials::Backend active = Credentials::Backend::Auto;  // Auto: not decided yet
  Storage::SqliteDb file;
};

State& S() {
  static State state;
  return state;
}

// Reopens after Close() and asks for the data folder again, so a folder changed in between takes
// effect.
Storage::SqliteDb& File() {
  auto& db = S().file;
  if (!db.IsOpen()) db.Open(DataFolder::File("credentials.sqlite3"), kSchema);
  return db;
}

#ifdef ENGINE_HAVE_LIBSECRET
const SecretSchema* Schema() {
  // Made at first use, when the program has already named itself.
  static const std::string name = Application::id + ".AccessToken";
  // The schema keeps a bare pointer into name, which is why both are static. The zeroed attributes
  // after the first end the list.
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = name.c_str();
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Runs a libsecret call; false (and the reason, never the secret, logged) on error.
bool Check(GError* error, const char* what) {
  if (!error) return true;
  LogWarning(std::string("Secret service: ") + what + " failed: " + error->message);
  g_error_free(error);
  return false;
}

bool SecretStore(const std::string& account, const std::string& secret) {
  GError* error = nullptr;
  const std::string label = Application::name + " access token";
  // The last nullptr ends the variable list of attribute names and values.
  secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                             nullptr, &error, "account", account.c_str(), nullptr);
  return Check(error, "store");
}

// An empty result has two meanings: failed tells an error from an account with no secret.
std::optional<std::string> SecretLoad(const std::string& account, bool* failed) {
  GError* error = nullptr;
  gchar* found =
      secret_password_lookup_sync(Schema(), nullptr, &error, "account", account.c_str(), nullptr);
  *failed = !Check(error, "lookup");
  if (!found) return {};
  // Copied first, because libsecret's buffer must go back through its own free function.
  std::string secret(found);
  secret_password_free(found);
  return secret;
}

bool SecretRemove(const std::string& account) {
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "account", account.c_str(), nullptr);
  return Check(error, "remove");
}
#endif

Credentials::Backend Decide() {
  auto& state = S();
  if (state.active != Credentials::Backend::Auto) return state.active;
  // The fallback is set first, so a missing bus or a failed probe leaves the file in place.
  state.active = Credentials::Backend::File;
#ifdef ENGINE_HAVE_LIBSECRET
  bool bus = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
  if (state.wanted != Credentials::Backend::File && bus) {
    bool failed = false;
    // No entry named "probe" has to exist; the lookup just shows whether the service answers
    // without an error.
    SecretLoad("probe", &failed);
    if (!failed) state.active = Credentials::Backend::SecretService;
  }
#endif
  if (state.active == Credentials::Backend::File) {
    Log("Credential store: a file readable by its owner only, in the data folder");
  }
  return state.active;
}

}  // namespace

void Credentials::UseBackend(Backend backend) {
  S().wanted = backend;
  // A wish for the secret service goes back to undecided so that Decide() probes it; File takes
  // effect at once, without a probe.
  S().active = backend == Backend::SecretService ? Backend::Auto : backend;
}

Credentials::Backend Credentials::Active() {
  return Decide();
}

void Credentials::Close() {
  S().file.Close();
}

bool Credentials::Store(std::string_view account, std::string_view secret) {
#ifdef ENGINE_HAVE_LIBSECRET
  if (Decide() == Backend::SecretService) {
    return SecretStore(std::string(account), std::string(secret));
  }
#endif
  Decide();
  Storage::SqliteDb::Row row;
  row.text = secret;
  // Kind 3 is text: Put() then stores an empty secret as empty text and not as a number.
  return File().Put(kUpsert, account, 3, row);
}

std::optional<std::string> Credentials::Load(std::string_view account) {
#ifdef ENGINE_HAVE_LIBSECRET
  if (Decide() == Backend::SecretService) {
    bool failed = false;
    return SecretLoad(std::string(account), &failed);
  }
#endif
  Decide();
  auto row = File().Lookup(kSelect, {account});
  if (!row) return {};
  return row->text;
}

bool Credentials::Remove(std::string_view account) {
#ifdef ENGINE_HAVE_LIBSECRET
  if (Decide() == Backend::SecretService) return SecretRemove(std::string(account));
#endif
  Decide();
  return File().Run("DELETE FROM secrets WHERE account = ?1", {account});
}

}  // namespace Engine
