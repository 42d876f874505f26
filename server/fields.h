#pragma once
// Reads the "user/set" assignment list: column=literal pairs separated by commas, where a
// literal is a decimal integer or a single-quoted text with backslash escapes. Only the
// player's own writable columns are accepted.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Server {

struct FieldAssignment {
  std::string column;
  std::variant<long long, std::string> value;
};

struct FieldParse {
  std::vector<FieldAssignment> fields;
  std::string error;  // empty when the whole text was accepted
};

FieldParse ParseFieldAssignments(std::string_view text);

}  // namespace Server
