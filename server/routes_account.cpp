/*
 * Answers the account routes: sign-in, guest accounts and their registration, joining a class, the
 * player's profile, badges and nickname. The handlers read a Form and a Session, work on the
 * session's database and return a Reply; the table at the end binds them to paths. Two routes also
 * have a step that does the password hashing and leaves its result in the form under keys starting
 * with "@", which the handler then reads, so those pairs must stay together. Handlers that write
 * check their input first and use Fail to give up.
 */
#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "server/account_names.h"
#include "server/clock.h"
#include "server/fields.h"
#include "server/mail.h"
#include "server/nicknames.h"
#include "server/routes.h"
#include "server/security.h"
#include "server/sql_dialect.h"
#include "server/user_columns.h"

namespace Server {
namespace {

// The query passed in must take the value as its first parameter and the excluded id as its
// second. Excluding self keeps a player's own row from counting as a clash when they send their
// present name again.
bool NameTaken(Database& db, const char* column_sql, const std::string& value, std::int64_t self) {
  Statement* query = db.Prepare(column_sql);
  return query && query->Bind(1, value).Bind(2, self).Step();
}

// Letter case is ignored, so "Maria" and "maria" clash. The default self of 0 excludes no account,
// since a usable id is above 0.
bool UsernameTaken(Database& db, const std::string& name, std::int64_t self = 0) {
  return NameTaken(db, "SELECT 1 FROM users WHERE username = ? COLLATE NOCASE AND id <> ?", name,
                   self);
}

// No password is checked here: VerifySignIn has already done so and left either "@wait" or the
// account id in "@user". This handler turns that result into a token or a message.
Reply AuthRoute(Session& s, const Form& form) {
  if (!FormText(form, "email", 120) || !FormText(form, "password", 256))
    return MissingField("email/password");
  // The wait comes before the account test because VerifySignIn leaves "@user" at "0" in that case
  // too; in the other order the caller would read "wrong password" instead of the seconds left.
  if (auto wait = form.find("@wait"); wait != form.end())
    return Fail(kGameError,
                "Muitas tentativas erradas. Tente de novo em " + wait->second + " segundos.");
  auto user = FormInt(form, "@user");
  // An unknown account and a wrong password share one message, so the reply does not tell them
  // apart.
  if (!user || *user <= 0) return Fail(kGameError, "E-mail, usuário ou senha incorretos.");
  std::string token = IssueToken(s.db, *user);
  // IssueToken returns an empty text when the token could not be stored.
  if (token.empty()) return InternalError();
  return Ok({{"token", token}});
}

// Runs as the step of guest/submit_info and always sets "@password_hash", which GuestSubmitInfo
// fetches with at(). A missing, oversized or short password gives an empty hash, and the handler
// refuses that.
void HashNewPassword(Database&, SignInGuard&, Form& form) {
  auto password = FormText(form, "password", 256);
  form["@password_hash"] = password && password->size() >= 6 ? HashPassword(*password) : "";
}

std::string RandomGuestName(Database& db) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    // The draw gives 10000 to 99999, so the number has five digits and the whole name 14
    // characters, well under the limit of 24.
    std::string name = "Convidado" + std::to_string(10000 + randombytes_uniform(90000));
    if (!UsernameTaken(db, name)) return name;
  }
  // Fifty clashes in a row give an empty name, which GuestCreate reports as a failure.
  return {};
}

std::string FreeVariant(Database& db, const std::string& name) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    // The first 25 tries draw 100 to 999 to keep the name short; later ones draw 100 to 99999, for
    // a name whose short variants are mostly gone.
    std::string number = std::to_string(100 + randombytes_uniform(attempt < 25 ? 900 : 99900));
    // The name is cut to make room for the number, so the variant stays within 24 characters: a
    // name of 24 with "512" keeps its first 21, and with a number of five digits its first 19.
    std::string variant = name.substr(0, 24 - number.size()) + number;
    if (!UsernameTaken(db, variant)) return variant;
  }
  return {};
}

// An empty username asks for a random one, while a missing field is an error. The reply carries
// the name as stored, which can differ from the one asked for, so the client has to take it from
// there.
Reply GuestCreate(Session& s, const Form& form) {
  auto username = FormText(form, "username", 64);
  if (!username) return MissingField("username");
  std::string name = *username;
  // Asked before the name is looked at, so a refused caller costs no search in the users table.
  if (!WithinQuota(s, Quota::GuestCreate)) return TooManyRequests();
  if (name.empty()) {
    name = RandomGuestName(s.db);
  } else if (!ValidUsername(name)) {
    return Fail(kGameError, "Nome de usuário inválido: use de 3 a 24 letras, números, _ . ou -.");
  } else if (UsernameTaken(s.db, name)) {
    // A taken name gets a number, so that the open route does not tell who has an account.
    name = FreeVariant(s.db, name);
  }
  // Role 2 is the role UpdateKings looks for when it picks the best player of a class.
  Statement* insert = s.db.Prepare(
      "INSERT INTO users(role_id, username, name, is_guest) VALUES (2, ?, 'Convidado#', 1)");
  // The name is empty here when RandomGuestName or FreeVariant ran out of tries.
  if (name.empty() || !insert || !insert->Bind(1, name).Run())
    return Fail(kGameError, "Houve um erro ao criar nova conta.", 500);
  // Read before IssueToken runs, because that call inserts a row of its own and the last id would
  // then belong to the token.
  std::int64_t id = s.db.LastInsertId();
  return Ok({{"username", name}, {"token", IssueToken(s.db, id)}, {"id", id}});
}

// Turns a guest into a registered account while keeping its id, and with it the progress. The
// checks all come before the first write; after the update the old sessions end and a new token is
// issued.
Reply GuestSubmitInfo(Session& s, const Form& form) {
  auto underaged = FormText(form, "is_underaged", 8);
  auto username = FormText(form, "username", 64);
  auto password = FormText(form, "password", 256);
  auto full_name = FormText(form, "full_name", 120);
  auto email = FormText(form, "email", 120);
  auto guardian = FormText(form, "guardian_email", 120);
  auto number = FormText(form, "number", 32);
  // The seven fields must be present, but two may be empty: an empty username keeps the current
  // one, and an empty guardian address is accepted for an adult.
  if (!underaged || !username || !password || !full_name || !email || !guardian || !number)
    return MissingField("guest/submit_info");
  // Just these two spellings mean a minor; another value, such as "true" in small letters, counts
  // as an adult.
  bool minor = *underaged == "1" || *underaged == "True";
  if (full_name->empty() || password->size() < 6)
    return Fail(kGameError, "Informe o nome completo e uma senha de pelo menos 6 caracteres.");
  if (!ValidEmail(*email)) return Fail(kGameError, "E-mail inválido.");
  if (minor && !ValidEmail(*guardian)) return Fail(kGameError, "E-mail do responsável inválido.");
  if (!username->empty() && !ValidUsername(*username))
    return Fail(kGameError, "Nome de usuário inválido.");
  // The caller's own id is excluded, so sending the guest name again is no clash.
  if (!username->empty() && UsernameTaken(s.db, *username, s.user_id))
    return Fail(kGameError, "Este nome de usuário já existe.");
  if (NameTaken(s.db, "SELECT 1 FROM users WHERE email = ? COLLATE NOCASE AND id <> ?", *email,
                s.user_id))
    return Fail(kGameError, "Este e-mail já está cadastrado.");
  // at() throws when the key is absent, so this handler relies on HashNewPassword being its step
  // in the route table.
  std::string hash = form.at("@password_hash");
  // The username is bound twice, once for the test and once for the value. The row is matched on
  // verified and not on is_guest, so a player may correct the data and submit again until the
  // registration is confirmed.
  Statement* update = s.db.Prepare(
      "UPDATE users SET username = CASE WHEN ? <> '' THEN ? ELSE username END, password_hash = ?, "
      "name = ?, email = ?, guardian_email = ?, phone_number = ?, underaged = ?, is_guest = 0 "
      "WHERE id = ? AND verified = 0");
  if (hash.empty() || !update) return InternalError();
  update->Bind(1, *username).Bind(2, *username).Bind(3, hash).Bind(4, *full_name).Bind(5, *email);
  update->Bind(6, *guardian).Bind(7, *number).Bind(8, minor ? 1 : 0).Bind(9, s.user_id);
  if (!update->Run()) return InternalError();
  // Must directly follow the update, as Changes() speaks of the latest write. No changed row means
  // the account is already verified.
  if (s.db.Changes() == 0) return Fail(kGameError, "Este cadastro já foi confirmado.");
  SendRegistrationMail(s.db, minor, *email, *guardian, *full_name);
  // A password ends every session of the guest, this one too: the reply carries a new token.
  Statement* revoke = s.db.Prepare("DELETE FROM tokens WHERE user_id = ?");
  if (!revoke || !revoke->Bind(1, s.user_id).Run()) return InternalError();
  // Issued after the delete; the other way round, the new token would be removed along with the
  // old ones.
  std::string token = IssueToken(s.db, s.user_id);
  if (token.empty()) return InternalError();
  return Ok({{"token", token}});
}

struct ClassRow {
  std::int64_t id = 0;
  bool require_verification = false;
};

// The code is matched without regard to letter case. VerifyClassCode and ClassSign both search
// through here, so they agree on which codes exist.
std::optional<ClassRow> FindClass(Database& db, const std::string& code) {
  Statement* find =
      db.Prepare("SELECT id, require_verification FROM classes WHERE code = ? COLLATE NOCASE");
  if (!find || !find->Bind(1, code).Step()) return std::nullopt;
  return ClassRow{find->Int(0), find->Int(1) != 0};
}

Reply VerifyClassCode(Session& s, const Form& form) {
  auto code = FormText(form, "code", 32);
  if (!code) return MissingField("code");
  auto found = FindClass(s.db, *code);
  // An unknown code is still a successful reply, with both values false; the client reads "exists"
  // and not the error code.
  return Ok({{"exists", found.has_value()},
             {"require_verification", found && found->require_verification}});
}

// The nickname arrives in the field "code" and the reply has the same two keys as VerifyClassCode,
// with the second fixed at false. The player's own nickname does not count as taken.
Reply VerifyNickname(Session& s, const Form& form) {
  auto code = FormText(form, "code", 64);
  if (!code) return MissingField("code");
  bool taken = NameTaken(s.db, "SELECT 1 FROM users WHERE nickname = ? COLLATE NOCASE AND id <> ?",
                         *code, s.user_id);
  return Ok({{"exists", taken}, {"require_verification", false}});
}

bool IsVerified(Database& db, std::int64_t user_id) {
  Statement* query = db.Prepare("SELECT verified FROM users WHERE id = ?");
  // A user without a row counts as not verified.
  return query && query->Bind(1, user_id).Step() && query->Int(0) != 0;
}

Reply ClassSign(Session& s, const Form& form) {
  auto code = FormText(form, "code", 32);
  if (!code) return MissingField("code");
  auto found = FindClass(s.db, *code);
  if (!found) return Fail(kGameError, "Código de turma não existe.");
  // The account is looked up only when the class demands verification, and staff may join without
  // it.
  if (found->require_verification && !IsVerified(s.db, s.user_id) && !s.IsStaff())
    return Fail(kGameError, "Esta turma exige um cadastro confirmado.");
  // Joining a class twice leaves the one membership in place and still replies with success.
  Statement* insert = s.db.Prepare(
      "INSERT INTO memberships(user_id, class_id) VALUES (?, ?) ON CONFLICT DO NOTHING");
  if (!insert || !insert->Bind(1, s.user_id).Bind(2, found->id).Run()) return InternalError();
  return Ok();
}

// The automatic sign-in of a known device starts here: its token lives on.
Reply UserLogin(Session& s, const Form&) {
  // The new expiry is an SQL expression from LocalTimeSql, so it is joined into the text; only the
  // token's digest is bound. A renewal that fails does not stop the sign-in: the token keeps its
  // old expiry.
  Statement* renew = s.db.Prepare("UPDATE tokens SET expires_at = " +
                                  LocalTimeSql(s.db, "+" + std::to_string(kTokenDays) + " days") +
                                  " WHERE hash = ?");
  if (renew) renew->Bind(1, s.token_digest).Run();
  return Ok({{"info", UserJson(s.db, s.user_id)}, {"classes", UserClassesJson(s.db, s.user_id)}});
}

Reply UserDetails(Session& s, const Form&) {
  return Ok(UserJson(s.db, s.user_id));
}

Reply UserClasses(Session& s, const Form&) {
  Json data = UserClassesJson(s.db, s.user_id);
  for (Json& c : data) {
    // UserLogin sends the same rows whole; this route leaves these keys out. The loop variable is
    // a reference, as otherwise the keys would be erased from copies.
    for (const char* key : {"school_id", "king_id", "score", "right", "wrong"}) c.erase(key);
  }
  return Ok({{"data", data}});
}

// Translates a badge's goal key into a counter of UserJson: "answer_r" reads "right", for example.
// An unknown key counts as 0, so a badge with such a key and a goal above 0 stays unacquired.
std::int64_t BadgeCounter(const Json& user, const std::string& key) {
  static const std::map<std::string, std::string> kCounters = {
      {"answer", "answers"},        {"answer_r", "right"},      {"answer_w", "wrong"},
      {"combo", "combo"},           {"combo_max", "combo_max"}, {"combo_times", "combo_times"},
      {"king_times", "king_times"}, {"likes", "likes"},         {"likes_given", "likes_given"}};
  // Having been king counts once: five crowns still give 1, so a goal of 1 fits this key.
  if (key == "become_king") return user.value("king_times", 0) > 0 ? 1 : 0;
  auto found = kCounters.find(key);
  return found == kCounters.end() ? 0 : user.value(found->second, 0);
}

Reply UserBadges(Session& s, const Form&) {
  Json user = UserJson(s.db, s.user_id);
  Statement* query = s.db.Prepare(
      "SELECT id, name, brief, goal_key, goal_value, rarity, sort_order FROM badges "
      "ORDER BY sort_order, id");
  Json data = Json::array();
  if (!query) return InternalError();
  while (query->Step()) {
    // The goal as the teacher set it: a client meets a goal of 0 at once.
    std::int64_t goal = std::max<std::int64_t>(0, query->Int(4));
    // Progress stops at the goal. With a goal of 50, 73 right answers give 50, a share of 1.0 and
    // an acquired badge; 20 give 0.4. A goal of 0 skips the division and reports 1.0.
    std::int64_t progress = std::min(goal, BadgeCounter(user, query->Text(3)));
    data.push_back({{"id", query->Int(0)},
                    {"name", query->Text(1)},
                    {"brief", query->Text(2)},
                    {"goal_key", query->Text(3)},
                    {"goal_value", goal},
                    {"rarity", query->Int(5)},
                    {"sort_order", query->Int(6)},
                    {"progress", progress},
                    {"progress_percent", goal > 0 ? static_cast<double>(progress) / goal : 1.0},
                    {"acquired", progress >= goal}});
  }
  return Ok({{"data", data}});
}

// Proposes a nickname without storing or reserving it, so it still passes through NicknameProblem
// when the player sets it. The lists allow 8 x 10 x 100 = 8000 nicknames, and the route gives up
// after twenty taken ones.
Reply RandomNickname(Session& s, const Form&) {
  static const char* const kFirst[] = {"Mago",     "Maga",     "Bruxo", "Feiticeiro",
                                       "Aprendiz", "Guardião", "Sábio", "Druida"};
  static const char* const kSecond[] = {"Veloz",   "Sereno",  "Brilhante", "Corajoso", "Curioso",
                                        "Estelar", "Valente", "Astuto",    "Lunar",    "Solar"};
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::string nick = std::string(kFirst[randombytes_uniform(std::size(kFirst))]) + " " +
                       kSecond[randombytes_uniform(std::size(kSecond))] + " " +
                       std::to_string(randombytes_uniform(100));
    if (!NameTaken(s.db, "SELECT 1 FROM users WHERE nickname = ? AND id <> ?", nick, 0))
      return Ok({{"nickname", nick}});
  }
  return Fail(kGameError, "Não foi possível gerar um apelido agora.");
}

Reply SetNickname(Session& s, const Form& form) {
  auto value = FormText(form, "value", 64);
  if (!value) return MissingField("value");
  // An empty text means the nickname is accepted; otherwise the text is the message shown to the
  // player.
  if (std::string problem = NicknameProblem(s.db, s.user_id, s.role_id, *value); !problem.empty())
    return Fail(kGameError, problem);
  Statement* update = s.db.Prepare("UPDATE users SET nickname = ? WHERE id = ?");
  if (!update || !update->Bind(1, *value).Bind(2, s.user_id).Run()) return InternalError();
  return Ok();
}

// Saves several columns from one text in two passes: the first checks the fields, the second
// writes them. A refused field is therefore found before anything has been stored.
Reply UserSet(Session& s, const Form& form) {
  auto text = FormText(form, "fields_values", 4096);
  if (!text) return MissingField("fields_values");
  FieldParse parsed = ParseFieldAssignments(*text);
  if (!parsed.error.empty()) return Fail(kBadInput, parsed.error, 400);
  Statement* power = s.db.Prepare("SELECT magic_power FROM users WHERE id = ?");
  if (!power || !power->Bind(1, s.user_id).Step()) return InternalError();
  // The first bound grows with the stored magic power: 300 gives 300 * 2 + 1000 = 1600. It is read
  // before the updates, so a power sent in the same request does not widen it.
  const PlayerBounds bounds{power->Int(0) * 2 + 1000, Now()};
  for (FieldAssignment& field : parsed.fields) {
    if (std::string refused = BoundUserColumn(field, bounds); !refused.empty())
      return Fail(kBadInput, refused, 400);
    // A nickname sent among the fields meets the same check as in SetNickname, so both routes hold
    // to one rule.
    if (field.column != "nickname") continue;
    std::string problem =
        NicknameProblem(s.db, s.user_id, s.role_id, std::get<std::string>(field.value));
    if (!problem.empty()) return Fail(kGameError, problem);
  }
  for (const FieldAssignment& field : parsed.fields) {
    // The column name comes from the fixed whitelist, never from the request text.
    Statement* update = s.db.Prepare("UPDATE users SET \"" + field.column + "\" = ? WHERE id = ?");
    if (!update) return InternalError();
    // The value holds either a number or a text. The cast matters where std::int64_t is a long,
    // since long long is then a separate type and the choice of Bind overload could be ambiguous.
    if (auto number = std::get_if<long long>(&field.value))
      update->Bind(1, static_cast<std::int64_t>(*number));
    else
      update->Bind(1, std::get<std::string>(field.value));
    if (!update->Bind(2, s.user_id).Run()) return Fail(kGameError, "Erro ao salvar.", 500);
  }
  return Ok();
}

}  // namespace

// Checks the password outside the writer's lock, on a read connection: Argon2id is slow on
// purpose. An unknown account or one without a password checks a dummy hash, so the time taken
// does not tell which accounts exist; repeated failures make the caller wait.
void VerifySignIn(Database& db, SignInGuard& guard, Form& form) {
  auto login = FormText(form, "email", 120);
  auto password = FormText(form, "password", 256);
  const std::string peer = form["@peer"];
  // Set before the first early return, so that AuthRoute finds "no account" unless the success
  // branch below replaces it.
  form["@user"] = "0";
  if (!login || !password) return;
  // Asked before the search and the hash, so a caller who has to wait costs neither.
  if (auto wait = guard.Wait(*login, peer); wait.count() > 0) {
    form["@wait"] = std::to_string(wait.count());
    return;
  }
  std::int64_t id = 0;
  std::string hash;
  {
    // The inner block ends the read transaction before the slow password check; id and hash are
    // copied out for that reason.
    Transaction transaction(db, false);
    Statement* find = db.Prepare(
        "SELECT id, COALESCE(password_hash, '') FROM users WHERE email = ? COLLATE NOCASE "
        "OR username = ? COLLATE NOCASE");
    if (find && find->Bind(1, *login).Bind(2, *login).Step()) {
      id = find->Int(0);
      hash = find->Text(1);
    }
  }
  const bool known = id > 0 && !hash.empty();
  // VerifyPassword stands to the left of && so that it also runs for an unknown account. The
  // second test keeps a match with the dummy hash from counting as a sign-in.
  if (VerifyPassword(known ? hash : DummyHash(), *password) && known) {
    guard.Succeeded(*login);
    form["@user"] = std::to_string(id);
  } else {
    guard.Failed(*login, peer);
  }
}

// An entry gives path, access, handler, mode and step, in that order. Writing handlers may leave
// the mode to its default, but it must be spelled out when a step follows. A handler that comes to
// write must lose its Mode::Reads.
std::vector<Route> AccountRoutes() {
  return {
      {"auth", Access::Public, AuthRoute, Mode::Writes, VerifySignIn},
      {"guest/create", Access::Public, GuestCreate},
      {"guest/submit_info", Access::Player, GuestSubmitInfo, Mode::Writes, HashNewPassword},
      {"class/verifycode", Access::Public, VerifyClassCode,
       Mode::Reads},  // asked before a guest exists
      {"user/verifynickname", Access::Player, VerifyNickname, Mode::Reads},
      {"class/sign", Access::Player, ClassSign},
      {"user/login", Access::Player, UserLogin},
      {"user/details", Access::Player, UserDetails, Mode::Reads},
      {"user/classes", Access::Player, UserClasses, Mode::Reads},
      {"user/badges", Access::Player, UserBadges, Mode::Reads},
      {"user/random_nickname", Access::Player, RandomNickname, Mode::Reads},
      {"user/set/nickname", Access::Player, SetNickname},
      {"user/set", Access::Player, UserSet},
  };
}

}  // namespace Server
