/*
 * Judges whether a text can serve as a nickname. The bytes are first decoded to code points, so
 * that length and forbidden characters are judged per character; then a folded form, without
 * spaces or punctuation, is held against staff titles and the staff's names in the database. The
 * users table is read last, and only for a player whose nickname passed the other checks.
 */
#include "server/nicknames.h"

#include <cctype>
#include <string_view>

#include "server/database.h"
#include "server/routes.h"

namespace Server {
namespace {

constexpr size_t kMostCharacters = 24;

// Code points of the text, or false when it is not valid UTF-8.
bool Decode(std::string_view text, std::u32string& out) {
  // The first byte tells how many follow, its low bits start the code point, and each following
  // byte adds six bits. "é" is C3 A9: one byte follows, 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 =
  // 0xE9.
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) return false;
    char32_t point = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char next = text[i + k];
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Refuses a character spelled with more bytes than it needs (C0 80 would give 0), surrogates,
    // and numbers past the end of Unicode.
    if (point < kLeast[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
      return false;
    out.push_back(point);
    i += extra + 1;
  }
  return true;
}

bool Hidden(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xAD || c == 0x061C ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

// Letters and digits only, ASCII lowered: "Prof. Ana" and "prof ana" read alike.
std::string Folded(std::string_view text) {
  std::string out;
  for (unsigned char c : text)
    if (std::isalnum(c) || c >= 0x80) out.push_back(static_cast<char>(std::tolower(c)));
  return out;
}

bool StaffTitle(const std::string& folded) {
  for (const char* title : {"prof", "admin", "moderador", "diretor", "coordena", "suporte"})
    if (folded.rfind(title, 0) == 0) return true;
  return false;
}

// `folded` must come from Folded, since the stored names pass through it before they are compared.
// A staff field that folds to nothing is skipped.
bool NamesStaff(Database& db, std::int64_t self, const std::string& folded) {
  Statement* staff = db.Prepare(
      "SELECT nickname, COALESCE(name, ''), COALESCE(username, '') FROM users WHERE role_id <> ? "
      "AND id <> ?");
  if (!staff) return true;  // when in doubt, refuse
  staff->Bind(1, static_cast<std::int64_t>(kRolePlayer)).Bind(2, self);
  while (staff->Step())
    for (int column = 0; column < 3; ++column)
      if (std::string name = Folded(staff->Text(column)); !name.empty() && name == folded)
        return true;
  return false;
}

}  // namespace

bool ReadableText(const std::string& text, size_t most) {
  std::u32string points;
  if (!Decode(text, points) || points.size() > most) return false;
  for (char32_t c : points)
    if (Hidden(c)) return false;
  return true;
}

std::string NicknameProblem(Database& db, std::int64_t self, int role_id, const std::string& nick) {
  std::u32string points;
  if (nick.empty() || !Decode(nick, points) || points.size() > kMostCharacters)
    return "Apelido inválido: use de 1 a 24 letras.";
  for (char32_t c : points)
    if (Hidden(c)) return "Apelido inválido: há caracteres que não aparecem.";
  std::string folded = Folded(nick);
  if (folded.empty()) return "Apelido inválido: use letras ou números.";
  const bool staff = role_id != kRolePlayer;
  if (!staff && (StaffTitle(folded) || NamesStaff(db, self, folded)))
    return "Este apelido parece o de um professor ou administrador.";
  return {};
}

}  // namespace Server
