#pragma once
// Where the client finds its game server. A school sets the address once for every student
// account of a PC, so it is read, first found wins, from the command line, the environment
// (ZELKORA_API), the user's file ($XDG_CONFIG_HOME/zelkora/zelkora.conf, default ~/.config) and
// the machine's file (/etc/zelkora/zelkora.conf, or the file named by ZELKORA_SYSTEM_CONFIG).
// The extra certificate authority of a school's own HTTPS certificate follows the same order
// (--ca, ZELKORA_CA, the key "ca"). Files hold "key = value" lines and "#" comments.

#include <functional>
#include <optional>
#include <string>

namespace App {

struct ClientConfig {
  std::string api;  // the API base address; empty: the embedded server
  std::string ca;   // extra certificate authority file; empty: the system's only
};

// Looks up an environment variable; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment ProcessEnvironment();

// The settings found in order; nothing, and a message in Portuguese in `error`, when a file
// cannot be read, holds a bad line, or the address chosen is not a usable http(s) address.
std::optional<ClientConfig> ReadClientConfig(const std::string& apiOption,
                                             const std::string& caOption, const Environment& env,
                                             std::string& error);

// Empty when `url` is an http or https address with a host, a port from 1 to 65535 (or none),
// and neither credentials, a query nor a fragment; otherwise what is wrong, in Portuguese.
std::string AddressProblem(const std::string& url);

}  // namespace App
