/*
 * Checks sign-in names and e-mail addresses by their length and characters alone, without looking
 * up an account.
 */
#include "server/account_names.h"

#include <algorithm>
#include <cctype>

namespace Server {

bool ValidUsername(const std::string& name) {
  if (name.size() < 3 || name.size() > 24) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '.' || c == '-';
  });
}

bool ValidEmail(const std::string& email) {
  auto at = email.find('@');
  return email.size() <= 120 && at != std::string::npos && at > 0 &&
         email.find('.', at) != std::string::npos && email.find(' ') == std::string::npos;
}

}  // namespace Server
