/*
 * Spaces out sweeps through a time point that the caller keeps and must guard.
 */
#include "server/shared_store.h"

namespace Server {

bool SweepDue(std::chrono::steady_clock::time_point& next) {
  const auto now = std::chrono::steady_clock::now();
  if (now < next) return false;
  next = now + std::chrono::minutes(1);
  return true;
}

}  // namespace Server
