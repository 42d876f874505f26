#pragma once
// The state a request may change that every server on one database must see alike: the rate
// limits and the sign-in back-off. A server alone on a SQLite file keeps it in memory (no extra
// writes on the hot path); servers on PostgreSQL keep it in the database.

#include <memory>
#include <optional>
#include <string>

#include "server/rate_limit.h"
#include "server/sign_in_guard.h"

namespace Server {

struct SharedState {
  std::unique_ptr<RateLimiter> limits;
  std::unique_ptr<SignInGuard> sign_ins;
};

SharedState InMemory();
// The stores for the database `target` (a --db value): in memory for a SQLite file, else each
// in the database on a connection of its own; nothing when a connection cannot be opened.
std::optional<SharedState> OpenSharedState(const std::string& target);

}  // namespace Server
