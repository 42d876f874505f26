/*
 * Parses text such as health=5, nickname='Ana' in one pass from left to right.
 * ParseFieldAssignments drives a Reader, a cursor over the text, and looks each name up in a fixed
 * table that decides both whether the column is accepted and which kind of literal must follow.
 * The first problem drops what was gathered and returns just a message, so a caller does not get a
 * partial list.
 */
#include "server/fields.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace Server {
namespace {

struct Column {
  std::string_view name;
  bool is_text;
};

// Battle stats, avatar and nickname, unlocked map elements and the daily-reward mark.
constexpr std::array<Column, 8> kWritable = {{{"health", false},
                                              {"health_date", true},
                                              {"experience", false},
                                              {"avatar_parts", true},
                                              {"avatar_colors", true},
                                              {"nickname", true},
                                              {"unlocked_elements", true},
                                              {"mission_daily", true}}};

// Counted in bytes after the escapes are removed.
constexpr size_t kMaxText = 512;

// Exact, case-sensitive match; null means the column may not be written. The pointer leads into
// the constant table, so it stays valid.
const Column* FindColumn(std::string_view name) {
  for (const Column& column : kWritable)
    if (column.name == name) return &column;
  return nullptr;
}

// Holds a view, so the text must outlive the reader. Its reading methods skip leading white space
// first, and pos_ does not pass the end.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool AtEnd() { return SkipSpace(), pos_ >= text_.size(); }
  // Moves past `c` only when it is next; otherwise nothing but white space is consumed and another
  // check can follow.
  bool Eat(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) return ++pos_, true;
    return false;
  }
  // May return an empty name, which FindColumn then refuses.
  std::string Name() {
    SkipSpace();
    size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
      ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }
  std::optional<long long> Integer() {
    SkipSpace();
    long long value = 0;
    // Accepts a minus sign but no plus, and stops at the first non-digit: "12abc" gives 12 and
    // leaves "abc" for the caller to refuse.
    auto [end, ec] = std::from_chars(text_.data() + pos_, text_.data() + text_.size(), value);
    // The client reads every counter as a 32-bit integer.
    if (ec != std::errc() || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    pos_ = end - text_.data();
    return value;
  }
  // A quoted text; std::nullopt when it is not closed or too long.
  std::optional<std::string> Quoted() {
    if (!Eat('\'')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '\'') return out.size() <= kMaxText ? std::optional(out) : std::nullopt;
      // The byte after a backslash is taken as it is, so \' does not close the text and \n gives
      // the letter n.
      if (c == '\\') {
        if (pos_ >= text_.size()) return std::nullopt;
        c = text_[pos_++];
      }
      out.push_back(c);
    }
    return std::nullopt;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

FieldParse ParseFieldAssignments(std::string_view text) {
  FieldParse result;
  Reader reader(text);
  if (reader.AtEnd()) return {{}, "Nenhum campo informado."};
  // A comma demands another assignment: "health=5," comes back with an empty name and fails.
  do {
    std::string name = reader.Name();
    const Column* column = FindColumn(name);
    // An unknown name can be as long as the input, so the message quotes at most 40 bytes.
    if (!column) return {{}, "Campo não permitido: " + name.substr(0, 40)};
    if (!reader.Eat('=')) return {{}, "Atribuição inválida em " + name};
    FieldAssignment field{name, 0LL};
    if (column->is_text) {
      auto value = reader.Quoted();
      if (!value) return {{}, "Texto inválido em " + name};
      field.value = *value;
    } else {
      auto value = reader.Integer();
      if (!value) return {{}, "Número inválido em " + name};
      field.value = *value;
    }
    // Checked after the literal is read, so a repeated column with a bad value reports the value.
    bool repeated = std::any_of(result.fields.begin(), result.fields.end(),
                                [&](const FieldAssignment& f) { return f.column == name; });
    if (repeated) return {{}, "Campo repetido: " + name};
    result.fields.push_back(std::move(field));
  } while (reader.Eat(','));
  if (!reader.AtEnd()) return {{}, "Texto inesperado após os campos."};
  return result;
}

}  // namespace Server
