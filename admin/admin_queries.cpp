/*
 * Builds the query texts and checks typed input without sending anything. Numbers are written in
 * from ints, and typed class codes pass through Quoted before they join a query.
 */
#include "admin/admin_queries.h"

#include <charconv>

#include "corvix/flex.h"

namespace Zelkora::AdminQueries {
namespace {

std::string Quoted(const std::string& text) {
  return Corvix::Flex(text).SQL();
}

}  // namespace

std::string ResetAnswers(int user_id) {
  return "CALL reset_answers(" + std::to_string(user_id) + ")";
}

std::string SetClasses(int user_id, const std::string& codes) {
  return "SELECT set_user_classes(" + std::to_string(user_id) + ", " + Quoted(codes) + ")";
}

std::string RemoveClasses(int user_id) {
  return "DELETE FROM memberships WHERE user_id = " + std::to_string(user_id);
}

std::string ResetProgress(int user_id) {
  return "UPDATE users SET nickname = '', quiz = NULL, experience = 0 WHERE id = " +
         std::to_string(user_id);
}

std::string ClassByCode(const std::string& code) {
  return "SELECT 'class' AS type, id, name, short_name FROM classes WHERE code = " + Quoted(code);
}

std::string CorrectAnswer(int question_id) {
  return "SELECT correct FROM questions WHERE id = " + std::to_string(question_id);
}

// Trims spaces, then requires the number to reach the end of the text: " 42 " gives 42, while
// "42x", "+5", "0" and a number too large for an int give nothing.
std::optional<int> ParseUserId(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  int id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
  return id;
}

// Counts every byte except UTF-8 continuation bytes, whose top bits are 10. The text "ção" has
// five bytes and counts as 3.
size_t Characters(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace Zelkora::AdminQueries
