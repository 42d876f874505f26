#pragma once
// The server's own log: stderr, one line per entry, safe from any thread. It does not reach
// the client's log subscribers when the server runs embedded in the client (their error
// reports are the client's, and they are not thread-safe).

#include <string_view>

namespace Server {

void LogError(std::string_view message, std::string_view context = {});
void LogWarning(std::string_view message, std::string_view context = {});
void SetLogEcho(bool echo);  // tests keep their output readable

}  // namespace Server
