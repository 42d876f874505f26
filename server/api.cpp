/*
 * Carries a request from route name and form to a Reply. Prepare cleans the form and runs the
 * route's slow step before any transaction is opened here; Finish takes that form, finds the route
 * and calls Run, which picks the connection and transaction. Inside it, Serve checks token and
 * role, and RunGuarded calls the handler. Connections, rate limits and sign-in guard are shared by
 * all requests.
 */
#include "server/api.h"

#include <unordered_map>

#include "server/group_commit.h"
#include "server/log.h"
#include "server/rate_limit.h"
#include "server/routes.h"
#include "server/security.h"
#include "server/shared_state.h"
#include "server/sql_dialect.h"

namespace Server {

struct Api::Routes {
  std::unordered_map<std::string, Route> table;
};

namespace {

struct Caller {
  std::int64_t user_id = 0;
  int role_id = 0;
};

// Tokens are looked up by digest, so the raw value is never compared with the table. Expired rows
// don't match, and an empty or overlong token is refused without a query.
std::optional<Caller> FindCaller(Database& db, const std::string& token) {
  if (token.empty() || token.size() > 64) return std::nullopt;
  Statement* find = db.Prepare(
      "SELECT u.id, u.role_id FROM tokens t JOIN users u ON u.id = t.user_id WHERE t.hash = ? "
      "AND t.expires_at > " +
      LocalTimeSql(db));
  if (!find) return std::nullopt;
  find->Bind(1, TokenDigest(token));
  if (!find->Step()) return std::nullopt;
  return Caller{find->Int(0), static_cast<int>(find->Int(1))};
}

// Exceptions end here as a logged error and a 500 reply, so none from a handler reaches the
// transaction code that called it.
Reply RunGuarded(const Route& route, Session& session, const Form& form) {
  try {
    return route.handler(session, form);
  } catch (const std::exception& e) {
    LogError(std::string("Route failed: ") + e.what(), route.name);
  } catch (...) {
    LogError("Route failed", route.name);
  }
  return Fail(kGameError, "Erro interno do servidor.", 500);
}

Reply Serve(const Route& route, Database& db, RateLimiter& limits, const Form& form,
            const std::string& token) {
  auto peer = form.find("@peer");
  Session session{db, 0, 0, &limits, peer != form.end() ? peer->second : "", ""};
  std::optional<Caller> caller = FindCaller(db, token);
  // A valid token fills the session on public routes too; without one, a public handler runs with
  // user_id 0.
  if (caller) {
    session.user_id = caller->user_id;
    session.token_digest = TokenDigest(token);
    session.role_id = caller->role_id;
  } else if (route.access != Access::Public) {
    // An application error, not an HTTP one: the client shows the message and signs out.
    return Fail(kNotSignedIn, "Sessão expirada. Entre novamente.", 200);
  }
  if (route.access == Access::Admin && session.role_id != kRoleAdmin)
    return Fail(kForbidden, "Acesso restrito aos administradores.", 200);
  return RunGuarded(route, session, form);
}

}  // namespace

Api::Api(Database& db)
    : db_(db),
      routes_(std::make_unique<Routes>()),
      // The group commit is SQLite's single writer; on PostgreSQL each request commits alone.
      writes_(db.IsPostgres() ? nullptr : std::make_unique<GroupCommit>(db)),
      sign_ins_(std::make_unique<MemorySignInGuard>()),
      limits_(std::make_unique<MemoryRateLimiter>()) {
  // emplace keeps the first route of a name, so a later duplicate would be ignored.
  for (auto group : {AccountRoutes, QuizRoutes, SocialRoutes, WorldRoutes})
    for (const Route& route : group()) routes_->table.emplace(route.name, route);
}

Api::~Api() = default;

// Stops at the first connection that fails, keeping those already opened. The vector grows without
// a lock, so call this before requests are served.
bool Api::OpenReaders(const std::string& path, int count) {
  for (int i = 0; i < count; ++i) {
    auto reader = std::make_unique<Database>();
    if (!reader->OpenReader(path)) return false;
    readers_.push_back(std::move(reader));
  }
  return true;
}

// Both guards are replaced together, or, on failure, the current ones stay in use.
bool Api::OpenSharedState(const std::string& target) {
  std::optional<SharedState> state = Server::OpenSharedState(target);
  if (!state) return false;
  limits_ = std::move(state->limits);
  sign_ins_ = std::move(state->sign_ins);
  return true;
}

// Takes the readers in turn: with three, successive calls use 0, 1, 2, 0. Without readers it gives
// the writer.
Database& Api::Reader() {
  if (readers_.empty()) return db_;
  return *readers_[next_reader_++ % readers_.size()];
}

bool Api::Hashes(const std::string& route_name) const {
  auto found = routes_->table.find(route_name);
  return found != routes_->table.end() && found->second.prepare;
}

Reply Api::Post(const std::string& route, const Form& form, const std::string& token,
                const std::string& peer) {
  return Finish(route, Prepare(route, form, peer), token);
}

Form Api::Prepare(const std::string& route_name, const Form& form, const std::string& peer) {
  Form fields;
  // Names starting with '@' are reserved for the server, so a client can't supply its own "@peer".
  for (const auto& [key, value] : form)
    if (key.empty() || key[0] != '@') fields.emplace(key, value);
  fields["@peer"] = peer;
  auto found = routes_->table.find(route_name);
  if (found != routes_->table.end() && found->second.prepare)
    found->second.prepare(Reader(), *sign_ins_, fields);
  return fields;
}

Reply Api::Finish(const std::string& route_name, const Form& prepared, const std::string& token) {
  auto found = routes_->table.find(route_name);
  if (found == routes_->table.end()) return Fail(kBadInput, "Rota desconhecida.", 404);
  Reply reply = Run(found->second, prepared, token);
  // Run has returned by now, so a large body is written without holding up the database.
  if (reply.render) reply.body = reply.render();
  return reply;
}

Reply Api::Run(const Route& route, const Form& fields, const std::string& token) {
  if (route.mode == Mode::Reads) {
    Database& db = Reader();
    Transaction transaction(db, false);
    return Serve(route, db, *limits_, fields, token);
  }
  // The token check is part of the work, so it shares the handler's transaction.
  auto work = [&](Database& db) { return Serve(route, db, *limits_, fields, token); };
  // On PostgreSQL other servers write the same database: no batch holds its locks for long.
  std::optional<Reply> reply = writes_ ? writes_->Run(work) : RunInOwnTransaction(Reader(), work);
  return reply ? std::move(*reply) : InternalError();
}

}  // namespace Server
