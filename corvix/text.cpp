/*
 * Converts numbers, dates, captions and small tables to and from text. The parsers trim and then
 * demand that the whole remainder is consumed, reporting failure as an empty optional. Caption
 * splitting decodes UTF-8 to code points, inserts spaces in two passes and encodes the result
 * again, while the table readers are built on Split and keep empty fields.
 */
#include "corvix/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Corvix::Extensions {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// "1.500000" becomes "1.5" and "2.000000" becomes "2". Text without a point is returned untouched,
// since the zeros of "100" carry value; with a point, the loop stops there at the latest.
std::string StripTrailingZeros(std::string digits) {
  if (digits.find('.') == std::string::npos) return digits;
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
  return digits;
}

// UTF-8 decoding just good enough to tell lower-case letters (ASCII and Latin-1) apart.
std::u32string Decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (i + extra >= s.size()) extra = 0;  // a cut sequence: keep the byte as it is
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes. For C3 A9 that is 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

std::string Encode(const std::u32string& s) {
  std::string out;
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

bool IsLower(char32_t c) {
  // 0xF7 is the division sign, which sits among the Latin-1 lower-case letters.
  return (c >= U'a' && c <= U'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7);
}

char32_t ToUpper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // 0xDF and 0xFF count as lower case but stay unchanged, because their capitals do not lie 32
  // below them.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

}  // namespace

std::string FormatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // Seven significant digits first; the exponent of the rounded value picks the layout.
  char scientific[32];
  // Rounding comes before the choice of layout: 0.0001f is stored slightly below 0.0001 but prints
  // here as 1.000000e-04, so its exponent is -4 and it takes the fixed form.
  std::snprintf(scientific, sizeof scientific, "%.6e", static_cast<double>(value));
  const char* e = std::strchr(scientific, 'e');
  const int exponent = std::atoi(e + 1);
  std::string mantissa(scientific, static_cast<std::size_t>(e - scientific));
  if (exponent > -5 && exponent < 7) {
    char fixed[64];
    // The precision keeps seven significant digits: 123.456 has exponent 2, so four decimals give
    // "123.4560", later stripped to "123.456".
    std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, 6 - exponent),
                  static_cast<double>(value));
    return StripTrailingZeros(fixed);
  }
  char exponentText[16];
  std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+',
                std::abs(exponent));
  return StripTrailingZeros(mantissa) + exponentText;
}

std::optional<float> ParseFloat(std::string_view text) {
  text = Trim(text);
  // from_chars does not accept a leading plus sign, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing text such as "12abc"; the finite check is needed because
  // from_chars also reads "inf" and "nan".
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<int> ParseInt(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.5" fails because parsing stops at the point, and 2147483648 fails as out of range.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> fields;
  for (;;) {
    const auto at = text.find(separator);
    // Without a further separator, at is npos and substr takes the whole rest, so an empty text
    // yields one empty field.
    fields.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return fields;
    text.remove_prefix(at + 1);
  }
}

std::string DateTimeText(int year, unsigned month, unsigned day, long long secondsOfDay) {
  char text[40];
  // 3725 seconds give 01:02:05.
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld", year, month, day,
                secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
  return text;
}

std::string SubstringCap(std::string_view s, int first, int count) {
  if (s.empty() || count <= 0) return "";
  const int length = static_cast<int>(s.size());
  // A start past the end still yields the last byte: "hello" from 10 with count 3 gives "o".
  // Positions count bytes, not characters.
  first = std::clamp(first, 0, length - 1);
  return std::string(s.substr(first, std::min(count, length - first)));
}

std::string SplitCamelCase(std::string_view s) {
  if (s.empty()) return std::string(s);
  const std::u32string in = Decode(s);
  // Pass 1: "AB" followed by a lower-case letter gets a space between A and B.
  std::u32string pass1;
  std::size_t i = 0;
  while (i + 2 < in.size()) {
    // In "HTMLPage" this matches "LPa" and gives "HTML Page". Digits count as not lower case, so
    // "level2Boss" becomes "level2 Boss" here and the next pass splits off the 2.
    if (!IsLower(in[i]) && !IsLower(in[i + 1]) && IsLower(in[i + 2])) {
      pass1 += in[i];
      pass1 += U' ';
      pass1 += in[i + 1];
      pass1 += in[i + 2];
      i += 3;
    } else {
      pass1 += in[i++];
    }
  }
  // The loop needs three characters to look at, so whatever is left at the end is copied here.
  pass1.append(in, i, std::u32string::npos);
  // Pass 2: a lower-case letter followed by anything else gets a space between them.
  std::u32string pass2;
  for (i = 0; i < pass1.size();) {
    if (i + 1 < pass1.size() && IsLower(pass1[i]) && !IsLower(pass1[i + 1])) {
      pass2 += pass1[i];
      pass2 += U' ';
      pass2 += pass1[i + 1];
      i += 2;
    } else {
      pass2 += pass1[i++];
    }
  }
  pass2[0] = ToUpper(pass2[0]);
  return Encode(pass2);
}

std::vector<std::vector<std::string>> Matrix(std::string_view str) {
  std::vector<std::vector<std::string>> table;
  if (str.size() < 2) return table;
  const char rowSeparator = str[0];
  const char columnSeparator = str[1];
  // ";,a,b;c,d" gives the rows a, b and c, d. Separators with nothing after them give one row
  // holding one empty field.
  for (const auto& row : Split(str.substr(2), rowSeparator))
    table.push_back(Split(row, columnSeparator));
  return table;
}

std::vector<std::vector<std::string>> Matrix2(std::string_view str) {
  auto table = Matrix(str);
  // Without rows there is no front() to take the column count from.
  if (table.empty()) return table;
  const std::size_t columns = table.front().size();
  for (auto& row : table) row.resize(columns);
  return table;
}

}  // namespace Corvix::Extensions
