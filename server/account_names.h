#pragma once
// The shapes of the names an account signs in with.

#include <string>

namespace Server {

// 3 to 24 ASCII letters, digits, '_', '.' or '-'.
bool ValidUsername(const std::string& name);
bool ValidEmail(const std::string& email);

}  // namespace Server
