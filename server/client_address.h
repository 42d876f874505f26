#pragma once
// The address of the player behind a request. A reverse proxy passes it on in X-Forwarded-For
// (each hop appends the address it was reached from) or X-Real-IP; those headers are believed
// only from a proxy the operator named, since anyone else can write them.

#include <string>
#include <string_view>
#include <vector>

namespace Server {

// The usual text of an IPv4 or IPv6 address (an IPv4 address mapped into IPv6 as IPv4), or ""
// when `text` is no address.
std::string CanonicalAddress(std::string_view text);

// `peer` is the connection's address, `trusted` the canonical addresses of the proxies. Walks
// X-Forwarded-For from the right past trusted hops: the first other address is the player's.
// A malformed entry ends the walk at the last good hop.
std::string ClientAddress(const std::string& peer, std::string_view forwarded_for,
                          std::string_view real_ip, const std::vector<std::string>& trusted);

// Whether a request came from a trusted proxy that says it was reached over HTTPS.
bool ForwardedOverHttps(const std::string& peer, std::string_view forwarded_proto,
                        const std::vector<std::string>& trusted);

}  // namespace Server
