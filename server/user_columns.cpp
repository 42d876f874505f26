/*
 * Decides whether a value a player sends for a column may be stored. BoundUserColumn first splits
 * on the type held in the variant, then on the column name, and hands texts to small checks of
 * characters, field count or date. It returns an empty string to accept and a Portuguese reason to
 * refuse, and it may change the field in place, so callers must store the field as it stands
 * afterwards.
 */
#include "server/user_columns.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "server/clock.h"

namespace Server {
namespace {

bool AllOf(std::string_view text, bool (*allowed)(unsigned char)) {
  return std::all_of(text.begin(), text.end(), [allowed](char c) { return allowed(c); });
}

// n separators make n + 1 fields, so with `most` 8 seven '&' pass and eight fail.
bool Fields(std::string_view text, char separator, size_t most) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), separator)) < most;
}

// A stored date: the game's own texts, from the year 2000 to a day ahead of the server's clock
// (a device's clock may run a little fast). The game's "no date" is accepted too.
bool PlausibleDate(const std::string& text, std::time_t now) {
  // The year is swapped for 2001 so that ParseDateTime still checks the rest of the text.
  if (text.rfind("0001-01-01", 0) == 0) return ParseDateTime("2001" + text.substr(4)).has_value();
  auto when = ParseDateTime(text);
  return when && text.compare(0, 4, "2000") >= 0 && *when <= now + 24 * 3600;
}

bool AvatarPartChar(unsigned char c) {
  return std::isalnum(c) || c == '&' || c == '_' || c == '-' || c == '.' || c == ' ';
}

bool AvatarColorChar(unsigned char c) {
  return std::isdigit(c) || c == '&' || c == ':' || c == '.' || c == '-' || c == 'E' || c == 'e';
}

bool ElementChar(unsigned char c) {
  return std::isdigit(c) || c == ',';
}

}  // namespace

std::string BoundUserColumn(FieldAssignment& field, const PlayerBounds& bounds) {
  const std::string& column = field.column;
  if (auto* number = std::get_if<long long>(&field.value)) {
    // Health out of range is corrected, not refused: -5 becomes 0. Experience out of range is
    // refused.
    if (column == "health") {
      *number = std::clamp<long long>(*number, 0, bounds.max_health);
      return {};
    }
    if (column == "experience")
      return *number >= 0 && *number <= kMaxExperience ? "" : "Experiência fora do limite.";
    return "O campo " + column + " é um texto.";
  }
  const std::string& text = std::get<std::string>(field.value);
  if (column == "health" || column == "experience") return "O campo " + column + " é um número.";
  if (column == "health_date" || column == "mission_daily")
    return PlausibleDate(text, bounds.now) ? "" : "Data inválida em " + column + ".";
  if (column == "avatar_parts")
    return AllOf(text, AvatarPartChar) && Fields(text, '&', 8) ? "" : "Avatar inválido.";
  if (column == "avatar_colors")
    return AllOf(text, AvatarColorChar) && Fields(text, '&', 8) ? "" : "Cores inválidas.";
  if (column == "unlocked_elements")
    return AllOf(text, ElementChar) && text.find(",,") == std::string::npos && text.size() <= 64
               ? ""
               : "Elementos inválidos.";
  return {};  // the nickname has checks of its own
}

}  // namespace Server
