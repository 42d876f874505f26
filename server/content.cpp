/*
 * Carries out the operator's changes to the database: classes, users, question banks, lesson
 * events and settings. Input is checked and turned into rows inside a Transaction, which commits
 * when it goes out of scope unless Fail was called, so a refused step takes back the writes before
 * it. Errors travel up as texts, with the empty text meaning success. Live lessons are kept as a
 * log of events in the tovra table: OpenLesson works out the current state from the order of ids,
 * and MarkPresent adds to the log.
 */
#include "server/content.h"
#include "server/mail.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/database.h"
#include "server/png.h"
#include "server/security.h"
#include "server/sql_dialect.h"

namespace Server {

using Json = nlohmann::json;

namespace {

// Returns the school with the lowest id. In a database without one it creates a head office and a
// school under it, so the first class can be added with no setup. 0 means a database failure.
std::int64_t FirstSchool(Database& db) {
  Statement* find = db.Prepare("SELECT id FROM schools ORDER BY id LIMIT 1");
  if (find && find->Step()) return find->Int(0);
  Statement* hq = db.Prepare("INSERT INTO hqs(name) VALUES ('Rede de Ensino')");
  if (!hq || !hq->Run()) return 0;
  std::int64_t hq_id = db.LastInsertId();
  Statement* school = db.Prepare("INSERT INTO schools(hq_id, name) VALUES (?, 'Escola')");
  if (!school || !school->Bind(1, hq_id).Run()) return 0;
  return db.LastInsertId();
}

// Returns 0 when no class matches. Letter case is ignored, so a code typed as "abc1" finds "ABC1".
std::int64_t ClassId(Database& db, const std::string& code) {
  Statement* find = db.Prepare("SELECT id FROM classes WHERE code = ? COLLATE NOCASE");
  return find && find->Bind(1, code).Step() ? find->Int(0) : 0;
}

std::string AddClassTo(Database& db, std::int64_t school, const std::string& code,
                       const std::string& name, bool verification, int grade) {
  if (code.size() < 3 || code.size() > 32) return "the class code must have 3 to 32 characters";
  if (name.empty()) return "the class needs a name";
  // ClassId ignores case, so a code that differs from an existing one only in its capitals is
  // refused too.
  if (ClassId(db, code)) return "a class with the code " + code + " exists already";
  Statement* insert = db.Prepare(
      "INSERT INTO classes(school_id, code, name, short_name, grade, require_verification) "
      "VALUES (?, ?, ?, ?, ?, ?)");
  // `school` is 0 when FirstSchool could neither find nor create one.
  if (!school || !insert) return "database error";
  insert->Bind(1, school).Bind(2, code).Bind(3, name).Bind(4, name.substr(0, 12)).Bind(5, grade);
  return insert->Bind(6, verification ? 1 : 0).Run() ? "" : "database error";
}

// 0 marks an unknown role, which AddUser refuses. The numbers are stored as users.role_id, so
// changing one would alter what existing accounts mean.
int RoleId(const std::string& role) {
  if (role == "student") return 2;
  if (role == "teacher") return 3;
  if (role == "admin") return 1;
  return 0;
}

// `ok` turns false when the file cannot be opened. An empty file leaves it true with an empty
// text, which is why ResolvePicture tests the bytes as well.
std::string ReadFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  *ok = static_cast<bool>(in);
  return text.str();
}

bool HasPicture(Database& db, const std::string& name) {
  Statement* find = db.Prepare("SELECT 1 FROM question_images WHERE file_name = ?");
  return find && find->Bind(1, name).Step();
}

// Replaces the bytes when the name is already stored, so file_name stays unique.
std::string StorePicture(Database& db, const std::string& name, const std::string& bytes) {
  Statement* insert = db.Prepare(
      "INSERT INTO question_images(file_name, data) VALUES (?, ?) "
      "ON CONFLICT(file_name) DO UPDATE SET data = excluded.data");
  return insert && insert->Bind(1, name).BindBlob(2, bytes).Run() ? "" : "database error";
}

// The picture named by a question: a file beside the bank, or one already stored.
std::string ResolvePicture(Database& db, const std::string& file, const std::string& dir) {
  // filename() keeps only the last part of the path. A name with a directory in it, such as
  // "x/a.png", becomes "a.png", no longer equals the input and is refused.
  std::filesystem::path name = std::filesystem::path(file).filename();
  if (name.empty() || name.string() != file) return "picture names must be plain file names";
  // A stored picture wins over a file of the same name, so importing a bank again does not refresh
  // its pictures, and banks that use the same file name share one picture.
  if (HasPicture(db, file)) return "";
  bool ok = false;
  std::string bytes = ReadFile((std::filesystem::path(dir) / name).string(), &ok);
  if (!ok || bytes.empty()) return "cannot read the picture " + file;
  return StorePicture(db, file, bytes);
}

// Inserts first and then looks the name up: when the subject exists already the insert adds
// nothing, so LastInsertId would not give its id.
std::int64_t SubjectId(Database& db, const std::string& name) {
  Statement* insert = db.Prepare("INSERT INTO subjects(name) VALUES (?) ON CONFLICT DO NOTHING");
  Statement* find = db.Prepare("SELECT id FROM subjects WHERE name = ?");
  if (!insert || !find || !insert->Bind(1, name).Run()) return 0;
  return find->Bind(1, name).Step() ? find->Int(0) : 0;
}

// Checks one question and inserts it under `subject`. A picture is stored before the question row,
// so a later failure relies on the transaction held by ImportQuestions to remove it again.
std::string ImportQuestion(Database& db, std::int64_t subject, const Json& q,
                           const std::string& dir) {
  if (!q.is_object() || !q.value("text", Json()).is_string()) return "a question needs a text";
  // value() returns a temporary here; binding it to a const reference keeps it alive to the end of
  // the function.
  const Json& options = q.value("options", Json());
  const Json& correct = q.value("correct", Json());
  if (!options.is_array() || options.size() < 2 || options.size() > 5)
    return "a question needs 2 to 5 options";
  if (!correct.is_array() || correct.empty()) return "a question needs its right options";
  int bits = 0;
  for (const Json& index : correct) {
    if (!index.is_number_integer() || index.get<int>() < 0 ||
        index.get<int>() >= static_cast<int>(options.size()))
      return "a right option is out of range";
    // The right options become a bit mask: [0, 2] gives 1 | 4 = 5. An index listed twice sets the
    // same bit again and changes nothing.
    bits |= 1 << index.get<int>();
  }
  const Json& tag = q.value("tag", Json(""));
  if (!tag.is_string() || tag.get<std::string>().size() > 64)
    return "a tag must be a text of at most 64 characters";
  std::string picture = q.value("image", "");
  std::string stored_name = picture;
  if (!picture.empty()) {
    if (std::string error = ResolvePicture(db, picture, dir); !error.empty()) return error;
    // The "@" goes only into the question's image_filename; the picture itself stays under its
    // plain name in question_images.
    if (q.value("image_raw", false)) stored_name = "@" + picture;
  }
  Statement* insert = db.Prepare(
      "INSERT INTO questions(subject_id, text, opt0, opt1, opt2, opt3, opt4, correct, link, "
      "image_filename, tag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert) return "database error";
  insert->Bind(1, subject).Bind(2, q["text"].get<std::string>());
  // All five option columns are bound, as parameters 3 to 7. Slots past the end of the list, and
  // entries that are not texts, get an empty text, so each option keeps the position its bit in
  // `correct` refers to.
  for (size_t i = 0; i < 5; ++i) {
    bool present = i < options.size() && options[i].is_string();
    insert->Bind(3 + static_cast<int>(i), present ? options[i].get<std::string>() : "");
  }
  insert->Bind(8, bits).Bind(9, q.value("link", "")).Bind(10, stored_name);
  insert->Bind(11, tag.get<std::string>());
  return insert->Run() ? "" : "database error";
}

// Stops at the first error and returns it with the subject's name in front. Rows added up to then
// stay in the open transaction, and the caller must fail it to drop them.
std::string ImportBank(Database& db, const Json& bank, const std::string& dir, int* imported) {
  if (!bank.is_object() || !bank.value("subjects", Json()).is_array())
    return "the bank needs a \"subjects\" list";
  for (const Json& subject : bank["subjects"]) {
    std::string name = subject.is_object() ? subject.value("name", "") : "";
    if (name.empty() || !subject.value("questions", Json()).is_array())
      return "every subject needs a name and a \"questions\" list";
    std::int64_t id = SubjectId(db, name);
    if (!id) return "database error";
    for (const Json& question : subject["questions"]) {
      if (std::string error = ImportQuestion(db, id, question, dir); !error.empty())
        return name + ": " + error;
      if (imported) ++*imported;
    }
  }
  return "";
}

}  // namespace

std::string AddClass(Database& db, const std::string& code, const std::string& name,
                     bool verification) {
  Transaction transaction(db);
  std::string error = AddClassTo(db, FirstSchool(db), code, name, verification, 0);
  // Failing the transaction also removes a school that FirstSchool created just before the class
  // was refused.
  if (!error.empty()) transaction.Fail();
  return error;
}

std::string AddUser(Database& db, const NewUser& user, std::int64_t* id,
                    const std::string& password_hash) {
  int role = RoleId(user.role);
  if (!role) return "the role must be student, teacher or admin";
  if (user.email.find('@') == std::string::npos) return "the e-mail is not valid";
  if (user.password.size() < 6) return "the password needs at least 6 characters";
  // Hashing comes before the Transaction, which holds the database mutex for its whole life, so
  // other users of the connection do not wait for it.
  std::string hash = password_hash.empty() ? HashPassword(user.password) : password_hash;
  if (hash.empty()) return "cannot hash the password";
  Transaction transaction(db);
  std::int64_t class_id = 0;
  // An unknown code is refused before anything is inserted. With no code given, class_id stays 0
  // and the membership step below is skipped.
  if (!user.class_code.empty() && !(class_id = ClassId(db, user.class_code))) {
    transaction.Fail();
    return "no class has the code " + user.class_code;
  }
  Statement* insert = db.Prepare(
      "INSERT INTO users(role_id, email, password_hash, nickname, name, verified) "
      "VALUES (?, ?, ?, ?, ?, 1)");
  if (!insert || !insert->Bind(1, role)
                      .Bind(2, user.email)
                      .Bind(3, hash)
                      .Bind(4, user.nickname)
                      .Bind(5, user.name.empty() ? user.nickname : user.name)
                      .Run()) {
    transaction.Fail();
    return "cannot add the user (is the e-mail in use?)";
  }
  // Read before the membership insert, which may change what LastInsertId reports.
  std::int64_t new_id = db.LastInsertId();
  if (class_id) {
    Statement* join = db.Prepare("INSERT INTO memberships(user_id, class_id) VALUES (?, ?)");
    if (!join || !join->Bind(1, new_id).Bind(2, class_id).Run()) {
      transaction.Fail();
      return "database error";
    }
  }
  if (id) *id = new_id;
  return "";
}

std::string ImportQuestions(Database& db, const std::string& json_text,
                            const std::string& picture_dir, int* imported) {
  // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
  Json bank = Json::parse(json_text, nullptr, false);
  if (bank.is_discarded()) return "the file is not valid JSON";
  Transaction transaction(db);
  // Counts into a local so that the caller's `imported` is left untouched when the import fails
  // and its rows are rolled back.
  int count = 0;
  std::string error = ImportBank(db, bank, picture_dir, &count);
  if (!error.empty()) {
    transaction.Fail();
    return error;
  }
  if (imported) *imported = count;
  return "";
}

// Appends one event to a class's log after checking that the type is known and has what it needs.
// Only the events of the latest start matter to OpenLesson, so earlier lessons can stay in the
// table.
std::string AddLessonEvent(Database& db, const std::string& class_code, const std::string& type,
                           std::int64_t user, const std::string& value) {
  static const char* const kTypes[] = {"start", "check", "request", "bonus", "finish"};
  if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes))
    return "the lesson event must be start, check, request, bonus or finish";
  if ((type == "check" || type == "bonus") && user <= 0) return type + " needs --user ID";
  if (type == "bonus" && value.empty()) return "bonus needs --value TEXT";
  Transaction transaction(db);
  std::int64_t class_id = ClassId(db, class_code);
  if (!class_id) return "no class has the code " + class_code;
  Statement* insert = db.Prepare(
      "INSERT INTO tovra(user_id, class_id, target, type, value) VALUES (?, ?, ?, ?, ?)");
  // The student's id goes into user_id for a check but into target for a bonus. For start, request
  // and finish both columns hold 0, even when a user was given.
  bool ok = insert && insert->Bind(1, type == "check" ? user : 0)
                          .Bind(2, class_id)
                          .Bind(3, type == "bonus" ? user : 0)
                          .Bind(4, type)
                          .Bind(5, value)
                          .Run();
  return ok ? "" : "database error";
}

// Finds the class's running lesson: its newest start, if less than a day old and with no finish
// after it. The one-day limit keeps a lesson that nobody finished from staying open. A database
// failure also gives no lesson.
std::optional<Lesson> OpenLesson(Database& db, std::int64_t class_id) {
  Statement* start = db.Prepare(
      "SELECT id, created_at FROM tovra WHERE class_id = ? AND type = 'start' "
      "AND created_at >= " +
      LocalTimeSql(db, "-1 day") + " ORDER BY id DESC LIMIT 1");
  if (!start || !start->Bind(1, class_id).Step()) return std::nullopt;
  Lesson lesson{start->Int(0), start->Text(1), start->Int(0)};
  // An aggregate without GROUP BY returns one row even when nothing follows the start, and
  // COALESCE turns its NULLs into 0.
  Statement* after = db.Prepare(
      "SELECT COALESCE(MAX(CASE WHEN type = 'finish' THEN id END), 0), "
      "COALESCE(MAX(CASE WHEN type = 'request' THEN id END), 0) FROM tovra "
      "WHERE class_id = ? AND id > ?");
  if (!after || !after->Bind(1, class_id).Bind(2, lesson.start_id).Step()) return std::nullopt;
  if (after->Int(0) > 0) return std::nullopt;
  // Each request begins a new roll call. With a start at id 10 and requests at 14 and 20,
  // roll_call is 20, and only checks with a higher id count.
  lesson.roll_call = std::max(lesson.start_id, after->Int(1));
  return lesson;
}

// Records the student once per roll call: a check newer than roll_call means there is nothing to
// add, while a new request makes the next call insert again. Having no open lesson also returns
// true, since there is nothing to record.
bool MarkPresent(Database& db, std::int64_t class_id, std::int64_t user_id) {
  std::optional<Lesson> lesson = OpenLesson(db, class_id);
  if (!lesson) return true;
  Statement* checked = db.Prepare(
      "SELECT 1 FROM tovra WHERE class_id = ? AND type = 'check' AND user_id = ? AND id > ?");
  if (!checked) return false;
  if (checked->Bind(1, class_id).Bind(2, user_id).Bind(3, lesson->roll_call).Step()) return true;
  Statement* insert = db.Prepare(
      "INSERT INTO tovra(user_id, class_id, target, type, value) VALUES (?, ?, 0, 'check', '')");
  return insert && insert->Bind(1, user_id).Bind(2, class_id).Run();
}

// Picks the table by the prefix of the name: "feature." goes to features, "link." to links,
// "smtp." to the mail settings, and the names listed below go to settings.
std::string SetSetting(Database& db, const std::string& name, const std::string& value) {
  Transaction transaction(db);
  if (name.rfind("feature.", 0) == 0) {
    std::string feature = name.substr(8);
    // Splits at the first colon only, so "off:back at 10:30" gives the state "off" and the message
    // "back at 10:30". Without a colon the whole value is the state.
    std::string state = value.substr(0, value.find(':'));
    std::string message =
        value.find(':') == std::string::npos ? "" : value.substr(value.find(':') + 1);
    if (feature.empty() || (state != "on" && state != "off"))
      return "a feature takes on or off[:message]";
    // The numbered parameters are used more than once. An empty message keeps the one already
    // stored, so switching a feature does not erase its text. The stored value is 1 for off and 0
    // for on.
    Statement* upsert = db.Prepare(
        "INSERT INTO features(name, message, value) VALUES (?1, ?2, ?3) ON CONFLICT(name) DO "
        "UPDATE SET value = ?3, message = CASE WHEN ?2 <> '' THEN ?2 ELSE features.message END");
    return upsert && upsert->Bind(1, feature).Bind(2, message).Bind(3, state == "off" ? 1 : 0).Run()
               ? ""
               : "database error";
  }
  // A bare "link." names no link; it fails this test and ends up as an unknown setting.
  if (name.rfind("link.", 0) == 0 && name.size() > 5) {
    Statement* upsert = db.Prepare(
        "INSERT INTO links(name, value) VALUES (?, ?) "
        "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    return upsert && upsert->Bind(1, name.substr(5)).Bind(2, value).Run() ? "" : "database error";
  }
  if (name.rfind("smtp.", 0) == 0) return SetMailSetting(db, name, value);
  static const char* const kNames[] = {"motd",           "version_current", "version_required",
                                       "privacy_policy", "quiz_layout",     "analytics_send"};
  // Checking against the list turns a misspelt name into an error instead of a stored row.
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames))
    return "unknown setting " + name;
  Statement* upsert = db.Prepare(
      "INSERT INTO settings(name, value) VALUES (?, ?) "
      "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  return upsert && upsert->Bind(1, name).Bind(2, value).Run() ? "" : "database error";
}

std::string DefaultDemoPath() {
  // An installed program (PREFIX/bin) has its demo in PREFIX/share, wherever the install was moved.
  std::error_code ec;
  // The link leads to the running binary. From PREFIX/bin/program, going up two levels gives
  // PREFIX.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path installed =
      program.parent_path().parent_path() / "share/zelkora-server/demo/demo.json";
  // `ec` still holds the result of read_symlink when it is tested; only then does is_regular_file
  // reuse it.
  if (!ec && std::filesystem::is_regular_file(installed, ec)) return installed.string();
#ifdef ZELKORA_SERVER_DEMO
  return ZELKORA_SERVER_DEMO;
#else
  // Relative to the working directory, so this fallback works when the server is started from the
  // top of the source tree.
  return "server/demo/demo.json";
#endif
}

}  // namespace Server
