#pragma once
// What the people who run the server do from the command line: classes, users, question banks,
// live-lesson events, settings and the demo content. Each returns an empty text on success or
// the reason it failed.

#include <cstdint>
#include <string>
#include <vector>

namespace Server {

class Database;

struct NewUser {
  std::string email;
  std::string password;
  std::string role = "student";  // student, teacher or admin
  std::string class_code;
  std::string nickname;
  std::string name;
};

std::string AddClass(Database& db, const std::string& code, const std::string& name,
                     bool verification);
// On success `id` holds the new user's id. A given `password_hash` is stored instead of hashing
// the password (the demo's public passwords, hashed once for many accounts).
std::string AddUser(Database& db, const NewUser& user, std::int64_t* id = nullptr,
                    const std::string& password_hash = {});
// A question bank in the JSON format of docs/server-questions.md; pictures are read relative
// to `picture_dir`. `imported` receives the number of questions added.
std::string ImportQuestions(Database& db, const std::string& json_text,
                            const std::string& picture_dir, int* imported = nullptr);
// start, check, request, bonus or finish for a class; `user` and `value` as the event needs.
std::string AddLessonEvent(Database& db, const std::string& class_code, const std::string& type,
                           std::int64_t user, const std::string& value);
// motd, version_current, version_required, privacy_policy, quiz_layout ("compact" picks the
// client's compact quiz page); "feature.NAME" = on|off[:message];
// "link.NAME" = an address.
std::string SetSetting(Database& db, const std::string& name, const std::string& value);

struct DemoSignIn {
  std::string login;
  std::string password;
  std::string role;
};
// Loads the demo file (server/demo/demo.json) into an empty database.
std::string SeedDemo(Database& db, const std::string& demo_path, std::vector<DemoSignIn>* sign_ins);
// The installed demo beside the program, else the source tree's.
std::string DefaultDemoPath();

}  // namespace Server
