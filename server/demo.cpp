/*
 * Fills an empty database with a sample school described by one JSON document. SeedDemo reads the
 * document, opens a single write transaction and runs the seeding steps inside it, so a step that
 * fails undoes the steps before it. The order matters: classes exist before the staff and students
 * who join them, and SeedWorld comes last because it computes its totals from those players. Steps
 * report trouble as a returned text, empty on success, while a JSON value of the wrong type throws
 * and is turned into such a text by SeedDemo.
 */
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "server/content.h"
#include "server/database.h"
#include "server/security.h"

namespace Server {

using Json = nlohmann::json;

namespace {

// Builds eight "hue:1:1" entries joined by '&', with the hue a fraction from 0 to 0.99. The same
// seed gives the same string: seed 1 gives 0 for part 0, (37 + 53) % 100 = 90 or 0.9 for part 1,
// and (37 + 106) % 100 = 43 or 0.43 for part 2.
std::string Colors(int seed) {
  std::string out;
  for (int part = 0; part < 8; ++part) {
    // The skin (part 0) keeps its drawn tone; a hue turn would make it green or pink.
    const int shift = part == 0 ? 0 : (seed * 37 + part * 53) % 100;
    char hue[16];
    std::snprintf(hue, sizeof hue, "%g", shift / 100.0);
    out += std::string(part ? "&" : "") + hue + ":1:1";
  }
  return out;
}

// `ok` tells whether the file opened. An empty file still counts as read, because copying nothing
// marks `text` as failed and not `in`; the JSON parser then refuses the empty text.
std::string Read(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  *ok = static_cast<bool>(in);
  return text.str();
}

// The demo's passwords are public and shared by many accounts: each distinct one is hashed once,
// all of them at the same time, so a first start waits for one hash instead of one per account.
using DemoHashes = std::map<std::string, std::string>;

// Works in three passes: collect the distinct passwords as map keys, start one task per key, then
// store the results. Its lookups use the same defaults as SeedStaff and SeedStudents, whose
// hashes.at() would throw for a password not gathered here.
DemoHashes HashDemoPasswords(const Json& demo) {
  DemoHashes hashes;
  hashes[demo.value("student_password", "aluno123")];
  for (const Json& person : demo.value("staff", Json::array()))
    hashes[person.value("password", "")];
  // Declared after `hashes` so that it is destroyed first: if something throws, the futures wait
  // for their tasks while the keys those tasks refer to still exist.
  std::vector<std::future<std::string>> pending;
  for (const auto& entry : hashes)
    pending.push_back(std::async(std::launch::async, [&password = entry.first] {
      // A password under 6 bytes is not hashed; its entry stays an empty string, which is what
      // AddUser receives.
      return password.size() < 6 ? std::string() : HashPassword(password);
    }));
  size_t i = 0;
  // The futures were added in map order and no key has been inserted since, so the i-th future
  // belongs to the i-th entry. get() waits for the task and rethrows what it threw.
  for (auto& entry : hashes) entry.second = pending[i++].get();
  return hashes;
}

// Takes the result of Prepare directly: a null statement counts as a failed run.
bool Run(Statement* statement) {
  return statement && statement->Run();
}

// Creates aluno01, aluno02 and so on in file order, all with the same password. Each account is
// made by AddUser first, and the id it yields selects the row that receives the game statistics.
std::string SeedStudents(Database& db, const Json& demo, const DemoHashes& hashes,
                         std::vector<DemoSignIn>* sign_ins) {
  std::string password = demo.value("student_password", "aluno123");
  int index = 0;
  for (const Json& student : demo["students"]) {
    ++index;
    // Five letters, at most ten digits of a positive int and the terminator fit exactly in 16
    // bytes.
    char login[16];
    std::snprintf(login, sizeof login, "aluno%02d", index);
    NewUser user{std::string(login) + "@escola.demo",
                 password,
                 "student",
                 student.value("class", ""),
                 student.value("nickname", ""),
                 student.value("name", "")};
    std::int64_t id = 0;
    if (std::string error = AddUser(db, user, &id, hashes.at(password)); !error.empty())
      return error;
    Statement* update = db.Prepare(
        "UPDATE users SET username = ?, magic_power = ?, experience = ?, answers = ?, \"right\" = "
        "?, "
        "wrong = ?, combo = ?, combo_max = ?, combo_times = ?, likes = ?, avatar_parts = ?, "
        "avatar_colors = ?, mission_daily = '2020-01-01 00:00:00' WHERE id = ?");
    if (!update) return "database error";
    int answers = student.value("answers", 0), right = student.value("right", 0);
    update->Bind(1, login).Bind(2, student.value("magic_power", 0));
    update->Bind(3, student.value("experience", 0)).Bind(4, answers).Bind(5, right);
    // The wrong count is derived, not read: 50 answers with 42 right store 8 wrong.
    update->Bind(6, answers - right).Bind(7, student.value("combo", 0));
    update->Bind(8, student.value("combo_max", 0)).Bind(9, student.value("combo_times", 0));
    update->Bind(10, student.value("likes", 0)).Bind(11, "0&0&0&0&0&0&0&0");
    update->Bind(12, Colors(index)).Bind(13, id);
    if (!update->Run()) return "database error";
    // The first three students get a sign-in row each; the others share one summary row added
    // after the loop.
    if (sign_ins && index <= 3) sign_ins->push_back({login, password, "student"});
  }
  if (sign_ins && index > 3)
    sign_ins->push_back({"aluno04 ... aluno" + std::to_string(index), password, "student"});
  return "";
}

std::string SeedStaff(Database& db, const Json& demo, const DemoHashes& hashes,
                      std::vector<DemoSignIn>* sign_ins) {
  for (const Json& person : demo["staff"]) {
    auto classes = person.value("classes", std::vector<std::string>{});
    NewUser user{person.value("email", ""),       person.value("password", ""),
                 person.value("role", "teacher"), classes.empty() ? "" : classes.front(),
                 person.value("nickname", ""),    person.value("name", "")};
    std::int64_t id = 0;
    if (std::string error = AddUser(db, user, &id, hashes.at(user.password)); !error.empty())
      return error;
    // Starts at 1 because the first class already went to AddUser inside `user`.
    for (size_t i = 1; i < classes.size(); ++i) {
      // The class id is looked up by code within the insert, so a code that matches no class adds
      // no row and is not an error.
      Statement* join = db.Prepare(
          "INSERT INTO memberships(user_id, class_id) SELECT ?, id FROM classes WHERE code = ?");
      if (!join || !join->Bind(1, id).Bind(2, classes[i]).Run()) return "database error";
    }
    if (sign_ins) sign_ins->push_back({user.email, user.password, user.role});
  }
  return "";
}

std::string SeedSchool(Database& db, const Json& demo) {
  Statement* hq = db.Prepare("INSERT INTO hqs(name) VALUES (?)");
  if (!hq || !hq->Bind(1, demo.value("hq", "Rede")).Run()) return "database error";
  // Read straight after the insert it belongs to, before the school insert becomes the latest one.
  std::int64_t hq_id = db.LastInsertId();
  Statement* school = db.Prepare("INSERT INTO schools(hq_id, name) VALUES (?, ?)");
  if (!school || !school->Bind(1, hq_id).Bind(2, demo.value("school", "Escola")).Run())
    return "database error";
  for (const Json& c : demo["classes"]) {
    std::string error =
        AddClass(db, c.value("code", ""), c.value("name", ""), c.value("verification", false));
    if (!error.empty()) return error;
    // Adds the two values that AddClass does not take, finding the new row by its code.
    Statement* grade = db.Prepare("UPDATE classes SET grade = ?, short_name = ? WHERE code = ?");
    if (!grade || !grade->Bind(1, c.value("grade", 0))
                       .Bind(2, c.value("short_name", ""))
                       .Bind(3, c.value("code", ""))
                       .Run())
      return "database error";
  }
  return "";
}

// Kings, class counters, feed, badges, boss and settings follow from the seeded players.
std::string SeedWorld(Database& db, const Json& demo) {
  // The king is the role_id 2 member with the most magic_power, the lower id winning a tie, or 0
  // when the class has no such member. Powers 120, 300 and 300 make the earlier 300 king and the
  // score 720. The right and wrong sums have no role filter and count every member.
  bool ok = Run(db.Prepare(
      "UPDATE classes SET king_id = COALESCE((SELECT u.id FROM memberships m JOIN users u ON "
      "u.id = m.user_id WHERE m.class_id = classes.id AND u.role_id = 2 ORDER BY "
      "u.magic_power DESC, u.id LIMIT 1), 0), "
      "score = (SELECT COALESCE(SUM(u.magic_power), 0) FROM memberships m JOIN users u ON "
      "u.id = m.user_id WHERE m.class_id = classes.id AND u.role_id = 2), "
      "\"right\" = (SELECT COALESCE(SUM(u.right), 0) FROM memberships m JOIN users u ON "
      "u.id = m.user_id WHERE m.class_id = classes.id), "
      "wrong = (SELECT COALESCE(SUM(u.wrong), 0) FROM memberships m JOIN users u ON "
      "u.id = m.user_id WHERE m.class_id = classes.id)"));
  // Depends on the king_id values set just above. After a failure `ok` stays false, so later
  // statements are not run and the error is reported once, after the loops.
  ok = ok && Run(db.Prepare("UPDATE users SET king_times = 1 WHERE id IN "
                            "(SELECT king_id FROM classes)"));
  for (const Json& event : demo["feed"]) {
    Statement* insert = db.Prepare(
        "INSERT INTO feed(user_id, type, text) SELECT id, ?, ? FROM users WHERE username = ?");
    ok = ok && insert &&
         insert->Bind(1, event.value("type", ""))
             .Bind(2, event.value("text", ""))
             .Bind(3, event.value("student", ""))
             .Run();
    std::int64_t feed_id = db.LastInsertId();
    // Links the entry to every class its author belongs to: an author in two classes gives two
    // rows.
    Statement* link = db.Prepare(
        "INSERT INTO feed_classes(feed_id, class_id) SELECT ?, m.class_id FROM memberships m "
        "JOIN users u ON u.id = m.user_id WHERE u.username = ?");
    ok = ok && link && link->Bind(1, feed_id).Bind(2, event.value("student", "")).Run();
  }
  for (const Json& badge : demo["badges"]) {
    Statement* insert = db.Prepare(
        "INSERT INTO badges(name, brief, goal_key, goal_value, rarity, sort_order) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    ok = ok && insert &&
         insert->Bind(1, badge.value("name", ""))
             .Bind(2, badge.value("brief", ""))
             .Bind(3, badge.value("goal_key", ""))
             .Bind(4, badge.value("goal_value", 1))
             .Bind(5, badge.value("rarity", 0))
             .Bind(6, badge.value("sort_order", 0))
             .Run();
  }
  for (const Json& boss : demo["bosses"]) {
    Statement* update = db.Prepare("UPDATE classes SET boss_hp = ? WHERE code = ?");
    ok = ok && update &&
         update->Bind(1, boss.value("hp", 300000)).Bind(2, boss.value("class", "")).Run();
  }
  if (!ok) return "database error";
  for (auto& [name, value] : demo["settings"].items()) {
    // A setting must be a JSON string; another type throws here and ends up in SeedDemo's catch.
    std::string error = SetSetting(db, name, value.get<std::string>());
    if (!error.empty()) return error;
  }
  return "";
}

}  // namespace

// Returns an empty text when every step succeeded. `sign_ins` may be null, and it may already hold
// rows when a later step fails, so use it only after an empty result.
std::string SeedDemo(Database& db, const std::string& demo_path,
                     std::vector<DemoSignIn>* sign_ins) {
  bool read = false;
  // With exceptions turned off, bad JSON yields a discarded value, tested below together with the
  // read flag. This happens before the transaction, so an unreadable file does not take the
  // database lock.
  Json demo = Json::parse(Read(demo_path, &read), nullptr, false);
  if (!read || demo.is_discarded() || !demo.is_object()) return "cannot read " + demo_path;
  Transaction transaction(db);
  // Counted inside the same transaction as the inserts that rely on the answer.
  Statement* empty = db.Prepare("SELECT COUNT(*) FROM users");
  if (!empty || !empty->Step() || empty->Int(0) > 0) {
    transaction.Fail();
    return "the database has users already; seed a new database";
  }
  std::string dir = std::filesystem::path(demo_path).parent_path().string();
  std::string error;
  try {
    // Hashing is inside the try as well, since a password that is not a string throws while being
    // collected.
    const DemoHashes hashes = HashDemoPasswords(demo);
    error = SeedSchool(db, demo);
    if (error.empty()) error = SeedStaff(db, demo, hashes, sign_ins);
    if (error.empty()) error = SeedStudents(db, demo, hashes, sign_ins);
    if (error.empty()) error = ImportQuestions(db, demo["bank"].dump(), dir);
    if (error.empty()) error = SeedWorld(db, demo);
  } catch (const std::exception& e) {
    error = std::string("the demo file is malformed: ") + e.what();
  }
  // Covers both returned errors and caught exceptions; without it the transaction's destructor
  // would commit a half-seeded school.
  if (!error.empty()) transaction.Fail();
  return error;
}

}  // namespace Server
