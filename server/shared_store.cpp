#include "server/shared_store.h"

namespace Server {

std::string SqlDialect::Least(const std::string& a, const std::string& b) const {
  return std::string(postgres ? "LEAST(" : "MIN(") + a + ", " + b + ")";
}

std::string SqlDialect::Greatest(const std::string& a, const std::string& b) const {
  return std::string(postgres ? "GREATEST(" : "MAX(") + a + ", " + b + ")";
}

}  // namespace Server
