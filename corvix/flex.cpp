/*
 * Tries int, float and bool before falling back to the text, which alone is quoted for SQL.
 */
#include "corvix/flex.h"

namespace Corvix {
namespace {

std::string QuotedLiteral(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // it's becomes 'it\'s', the backslash going in before its character.
    if (c == '\'' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "'";
}

}  // namespace

std::string Flex::ToString() const {
  if (i) return std::to_string(*i);
  if (f) return Extensions::FormatFloat(*f);
  if (b) return *b ? "True" : "False";
  return s;
}

std::string Flex::SQL() const {
  if (i || f || b) return ToString();
  return QuotedLiteral(s);
}

}  // namespace Corvix
