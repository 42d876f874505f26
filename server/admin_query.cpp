/*
 * Recognises an administrator's query by matching the whole text against a fixed table of
 * patterns, and returns its kind and decoded arguments rather than the SQL. ParseAdminQuery takes
 * the first shape that matches and reads the captures by number, so the order of kId and kQuoted
 * within a pattern matters.
 */
#include "server/admin_query.h"

#include <array>
#include <charconv>
#include <regex>

namespace Server {
namespace {

// A single-quoted text in which quotes and backslashes are escaped by a backslash.
const std::string kQuoted = R"('((?:[^'\\]|\\.)*)')";
// Ten digits at most, so even 9999999999 fits the 64-bit id and from_chars can't overflow.
const std::string kId = R"((\d{1,10}))";

// `has_text` marks a quoted capture: group 2 after an id, but group 1 in ClassByCode, which has no
// id.
struct Shape {
  AdminQueryKind kind;
  std::regex pattern;
  bool has_text;
};

const std::array<Shape, 6>& Shapes() {
  auto icase = std::regex::ECMAScript | std::regex::icase;
  static const std::array<Shape, 6> shapes = {{
      {AdminQueryKind::ResetAnswers,
       std::regex(R"(\s*CALL\s+reset_answers\s*\(\s*)" + kId + R"(\s*\)\s*;?\s*)", icase), false},
      {AdminQueryKind::SetClasses,
       std::regex(R"(\s*SELECT\s+set_user_classes\s*\(\s*)" + kId + R"(\s*,\s*)" + kQuoted +
                      R"(\s*\)\s*;?\s*)",
                  icase),
       true},
      {AdminQueryKind::RemoveClasses,
       std::regex(
           R"(\s*DELETE\s+FROM\s+memberships\s+WHERE\s+user_id\s*=\s*)" + kId + R"(\s*;?\s*)",
           icase),
       false},
      {AdminQueryKind::ResetProgress,
       std::regex(R"(\s*UPDATE\s+users\s+SET\s+nickname\s*=\s*''\s*,\s*quiz\s*=\s*NULL\s*,\s*)"
                  R"(experience\s*=\s*0\s+WHERE\s+id\s*=\s*)" +
                      kId + R"(\s*;?\s*)",
                  icase),
       false},
      {AdminQueryKind::ClassByCode,
       std::regex(R"(\s*SELECT\s+'class'\s+AS\s+type\s*,\s*id\s*,\s*name\s*,\s*short_name\s+)"
                  R"(FROM\s+classes\s+WHERE\s+code\s*=\s*)" +
                      kQuoted + R"(\s*;?\s*)",
                  icase),
       true},
      {AdminQueryKind::CorrectAnswer,
       std::regex(
           R"(\s*SELECT\s+correct\s+FROM\s+questions\s+WHERE\s+id\s*=\s*)" + kId + R"(\s*;?\s*)",
           icase),
       false},
  }};
  return shapes;
}

// Drops each escaping backslash and keeps the next character as it is: \' becomes a quote, and \n
// becomes the letter n, not a line break.
std::string Unescape(const std::string& quoted) {
  std::string out;
  for (size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    out.push_back(quoted[i]);
  }
  return out;
}

}  // namespace

std::optional<AdminQuery> ParseAdminQuery(std::string_view text) {
  // The length is limited before any pattern runs, which bounds the matching work.
  if (text.size() > 1000) return std::nullopt;
  std::string input(text);
  for (const Shape& shape : Shapes()) {
    std::smatch match;
    // regex_match must cover the entire input, so a second statement after the semicolon is
    // refused.
    if (!std::regex_match(input, match, shape.pattern)) continue;
    AdminQuery query{shape.kind, 0, {}};
    if (shape.has_text && shape.kind == AdminQueryKind::ClassByCode) {
      query.text = Unescape(match[1].str());
      return query;
    }
    std::string id = match[1].str();
    std::from_chars(id.data(), id.data() + id.size(), query.id);
    if (shape.has_text) query.text = Unescape(match[2].str());
    return query;
  }
  return std::nullopt;
}

}  // namespace Server
