#include "server/shared_store.h"

namespace Server {

bool SweepDue(std::chrono::steady_clock::time_point& next) {
  const auto now = std::chrono::steady_clock::now();
  if (now < next) return false;
  next = now + std::chrono::minutes(1);
  return true;
}

std::string SqlDialect::Least(const std::string& a, const std::string& b) const {
  return std::string(postgres ? "LEAST(" : "MIN(") + a + ", " + b + ")";
}

std::string SqlDialect::Greatest(const std::string& a, const std::string& b) const {
  return std::string(postgres ? "GREATEST(" : "MAX(") + a + ", " + b + ")";
}

}  // namespace Server
