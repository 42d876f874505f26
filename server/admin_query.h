#pragma once
// The administrators' query texts: a fixed set of shapes, each run as a prepared statement.
// Any other text is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Server {

enum class AdminQueryKind {
  ResetAnswers,   // CALL reset_answers(<user id>)
  SetClasses,     // SELECT set_user_classes(<user id>, '<codes, comma separated>')
  RemoveClasses,  // DELETE FROM memberships WHERE user_id = <user id>
  ResetProgress,  // UPDATE users SET nickname = '', quiz = NULL, experience = 0 WHERE id = <id>
  ClassByCode,    // SELECT 'class' AS type, id, name, short_name FROM classes WHERE code = '<c>'
  CorrectAnswer,  // SELECT correct FROM questions WHERE id = <question id>
};

struct AdminQuery {
  AdminQueryKind kind;
  std::int64_t id = 0;  // user or question id
  std::string text;     // codes or class code, unescaped
};

std::optional<AdminQuery> ParseAdminQuery(std::string_view text);

}  // namespace Server
