#pragma once
// The game API without any transport: routes take a parsed form and give a reply.
// The HTTP layer (server.cpp) and the tests' direct calls both go through here.

#include <map>
#include <memory>
#include <string>

namespace Server {

class Database;

using Form = std::map<std::string, std::string>;

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
  bool commit = true;  // false: the request's database changes are rolled back
};

class Api {
 public:
  explicit Api(Database& db);
  ~Api();

  // A POST route, named relative to the base path ("quiz/get"); token is the Authorization value.
  Reply Post(const std::string& route, const Form& form, const std::string& token);
  // "question/image": GET with question_id and file_name; no token.
  Reply QuestionImage(const Form& query);
  // The static picture folder "imgs/questions/<file>".
  Reply StaticImage(const std::string& file_name);

 private:
  struct Routes;
  Database& db_;
  std::unique_ptr<Routes> routes_;
};

}  // namespace Server
