#pragma once
// The game API without any transport: routes take a parsed form and give a reply.
// The HTTP layer (server.cpp) and the tests' direct calls both go through here.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Server {

class Database;
class GroupCommit;
class SignInGuard;
class RateLimiter;
struct Route;

using Form = std::map<std::string, std::string>;

struct Reply {
  Reply() = default;
  Reply(int status_code, std::string text, std::string type = "application/json; charset=utf-8")
      : status(status_code), body(std::move(text)), content_type(std::move(type)) {}

  int status = 200;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
  bool commit = true;  // false: the request's database changes are rolled back
  std::vector<std::pair<std::string, std::string>> headers;  // sent besides the Content-Type
  // Writes `body` once the database lock is released (large JSON replies).
  std::function<std::string()> render;
};

class Api {
 public:
  explicit Api(Database& db);
  ~Api();

  // Read-only routes then run on `count` connections of their own beside the writer.
  bool OpenReaders(const std::string& path, int count);
  // The rate limits and the sign-in back-off as the database `target` wants them shared with
  // other servers (kept in memory until then); false when its connections cannot be opened.
  bool OpenSharedState(const std::string& target);

  // A POST route, named relative to the base path ("quiz/get"); token is the Authorization value,
  // peer the client's address.
  Reply Post(const std::string& route, const Form& form, const std::string& token,
             const std::string& peer = "");
  // True for the routes that check or hash a password (slow on purpose).
  bool Hashes(const std::string& route) const;
  // Post in two halves, so that the slow one (a password check) runs on threads of its own:
  // Prepare gives the form that only Finish may take.
  Form Prepare(const std::string& route, const Form& form, const std::string& peer);
  Reply Finish(const std::string& route, const Form& prepared, const std::string& token);
  // "question/image": GET with question_id and file_name; no token.
  Reply QuestionImage(const Form& query);
  // The static picture folder "imgs/questions/<file>".
  Reply StaticImage(const std::string& file_name);

  // For the teacher's page, which runs its own transactions: the writer, a read connection (the
  // writer when there is none) and the sign-in back-off the game's sign-in shares.
  Database& Writer() { return db_; }
  Database& Reader();
  SignInGuard& SignIns() { return *sign_ins_; }

 private:
  struct Routes;
  // The handler inside a transaction, with the caller's token checked: read routes on a read
  // connection, write routes through the group commit of the writer (SQLite) or each in a
  // transaction of its own on a pooled connection (PostgreSQL).
  Reply Run(const Route& route, const Form& fields, const std::string& token);
  Database& db_;
  std::unique_ptr<Routes> routes_;
  std::unique_ptr<GroupCommit> writes_;
  std::unique_ptr<SignInGuard> sign_ins_;
  std::unique_ptr<RateLimiter> limits_;
  std::vector<std::unique_ptr<Database>> readers_;
  std::atomic<unsigned> next_reader_{0};
};

}  // namespace Server
