/*
 * Chooses where the rate limits and the sign-in back-off are kept, by the kind of database the
 * target names. Both stores come from the same choice, so they are either both in memory or both
 * in the database.
 */
#include "server/shared_state.h"

#include "server/database.h"

namespace Server {
namespace {

std::unique_ptr<Database> Connect(const std::string& target) {
  auto db = std::make_unique<Database>();
  return db->Open(target) ? std::move(db) : nullptr;
}

}  // namespace

SharedState InMemory() {
  return {std::make_unique<MemoryRateLimiter>(), std::make_unique<MemorySignInGuard>()};
}

std::optional<SharedState> OpenSharedState(const std::string& target) {
  if (!IsPostgresTarget(target)) return InMemory();
  auto limits = Connect(target);
  auto sign_ins = Connect(target);
  // If just one connection opened, its unique_ptr closes it on return.
  if (!limits || !sign_ins) return std::nullopt;
  return SharedState{std::make_unique<DatabaseRateLimiter>(std::move(limits)),
                     std::make_unique<DatabaseSignInGuard>(std::move(sign_ins))};
}

}  // namespace Server
