#pragma once
// The texts of the administrators' database queries ("adm/query") and the reading of the ids an
// administrator types. A typed text goes into a query only as one quoted literal whose quotes
// and backslashes are escaped, so that nothing typed can end the literal early.

#include <optional>
#include <string>
#include <string_view>

namespace Zelkora::AdminQueries {

std::string ResetAnswers(int user_id);
std::string SetClasses(int user_id, const std::string& codes);
std::string RemoveClasses(int user_id);
std::string ResetProgress(int user_id);
std::string ClassByCode(const std::string& code);
std::string CorrectAnswer(int question_id);

// A user id as typed: a whole positive decimal number that fits an int, spaces around allowed.
std::optional<int> ParseUserId(std::string_view text);

// The characters of a UTF-8 text (a code counts letters, not bytes).
size_t Characters(std::string_view text);

}  // namespace Zelkora::AdminQueries
