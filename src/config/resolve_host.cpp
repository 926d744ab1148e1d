/*
 * Takes the host part of an address text and, for a name beginning with a letter, turns it into
 * its first IPv4 address via getaddrinfo. Any failure to resolve falls back to the host text
 * itself, so the result is never empty unless the host part is.
 */
#include "config/resolve_host.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

std::string_view HostPart(std::string_view text, std::size_t limit) {
  // For "host/dir" the host part is "host"; the limit is applied last, after the cut at a NUL.
  const std::size_t stop = text.find_first_of(" /\\");
  std::string_view host = text.substr(0, stop == std::string_view::npos ? text.size() : stop);
  const std::size_t nul = host.find('\0');
  if (nul != std::string_view::npos) host = host.substr(0, nul);
  return host.substr(0, std::min(limit, host.size()));
}

std::string ResolveHost(std::string_view text, std::size_t limit) {
  const std::string host(HostPart(text, limit));
  // Text beginning with a digit, such as a dotted address, is returned without a lookup.
  const bool letter = !host.empty() && ((host[0] >= 'A' && host[0] <= 'Z') || (host[0] >= 'a' && host[0] <= 'z'));
  if (!letter) return host;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return host;
  std::string address = host;
  for (addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET) continue;
    char buffer[INET_ADDRSTRLEN] = {};
    const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    if (inet_ntop(AF_INET, &sin->sin_addr, buffer, sizeof buffer)) {
      address = buffer;
      break;
    }
  }
  // The list from getaddrinfo is freed on every path after a successful lookup, including when no
  // entry converts.
  freeaddrinfo(result);
  return address;
}
