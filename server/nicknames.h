#pragma once
// What a player's nickname may be: readable UTF-8 of a bounded length, no characters that turn
// or hide text (bidirectional controls, zero-width marks), and nothing a classmate would take
// for a teacher or an administrator.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Server {

class Database;

// Valid UTF-8 of at most `most` characters, none of them hidden or turning text.
bool ReadableText(const std::string& text, size_t most);

// Why `nick` cannot be the nickname of user `self` (role `role_id`), or empty when it can.
std::string NicknameProblem(Database& db, std::int64_t self, int role_id, const std::string& nick);

}  // namespace Server
