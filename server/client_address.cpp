/*
 * Decides which address a request is credited to and whether it arrived over HTTPS. The
 * connection's own address is matched against the operator's proxy list first, and the headers are
 * read only after it matches. Matching is plain string equality, so CanonicalAddress reduces each
 * header entry to a single spelling before it is compared or returned.
 */
#include "server/client_address.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>

namespace Server {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool Trusted(const std::string& address, const std::vector<std::string>& trusted) {
  return std::find(trusted.begin(), trusted.end(), address) != trusted.end();
}

}  // namespace

std::string CanonicalAddress(std::string_view text) {
  // INET6_ADDRSTRLEN counts the closing NUL, so at most 45 characters pass. The copy below gives
  // inet_pton the NUL-terminated text it needs, which a view does not promise.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return "";
  const std::string copy(text);
  char out[INET6_ADDRSTRLEN] = "";
  in_addr v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4) == 1)
    return inet_ntop(AF_INET, &v4, out, sizeof out) ? out : "";
  in6_addr v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6) != 1) return "";
  // A mapped address carries its IPv4 part in the last four of its 16 bytes. Printing it as IPv4
  // lets it equal the same proxy listed in IPv4 form.
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::copy_n(v6.s6_addr + 12, 4, reinterpret_cast<unsigned char*>(&v4));
    return inet_ntop(AF_INET, &v4, out, sizeof out) ? out : "";
  }
  return inet_ntop(AF_INET6, &v6, out, sizeof out) ? out : "";
}

std::string ClientAddress(const std::string& peer, std::string_view forwarded_for,
                          std::string_view real_ip, const std::vector<std::string>& trusted) {
  if (!Trusted(peer, trusted)) return peer;
  // X-Real-IP counts only when X-Forwarded-For is blank; an unreadable value falls back to the
  // peer.
  if (Trim(forwarded_for).empty()) {
    std::string real = CanonicalAddress(Trim(real_ip));
    return real.empty() ? peer : real;
  }
  std::string hop = peer;
  // With P and Q trusted, peer P and the header "A, B, Q", the hop goes P, Q, B and stops there. A
  // is not read, since B, which is no trusted hop, supplied it.
  while (Trusted(hop, trusted)) {
    if (forwarded_for.empty()) return hop;  // only proxies: the left-most one asked
    const auto comma = forwarded_for.rfind(',');
    const auto item =
        comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1);
    forwarded_for =
        comma == std::string_view::npos ? std::string_view() : forwarded_for.substr(0, comma);
    std::string next = CanonicalAddress(Trim(item));
    if (next.empty()) return hop;
    hop = std::move(next);
  }
  return hop;
}

bool ForwardedOverHttps(const std::string& peer, std::string_view forwarded_proto,
                        const std::vector<std::string>& trusted) {
  // The view need not end in a NUL, so the length is checked before five characters are compared,
  // ignoring case.
  forwarded_proto = Trim(forwarded_proto);
  return Trusted(peer, trusted) && forwarded_proto.size() == 5 &&
         strncasecmp(forwarded_proto.data(), "https", 5) == 0;
}

}  // namespace Server
