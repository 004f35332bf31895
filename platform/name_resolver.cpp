#include "platform/name_resolver.h"

#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace qv {

int SystemNameResolver::Resolve(const std::string& host, std::vector<InetAddress>& addresses) {
  addresses.clear();
  if (host.empty()) return EAI_NONAME;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;  // one answer per address instead of one per socket type
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (rc != 0) return rc;
  for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    InetAddress a;
    if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
      sockaddr_in sin{};
      std::memcpy(&sin, ai->ai_addr, sizeof sin);
      a = InetAddress::V4(sin.sin_addr.s_addr);
    } else if (ai->ai_family == AF_INET6 && ai->ai_addrlen >= sizeof(sockaddr_in6)) {
      sockaddr_in6 sin6{};
      std::memcpy(&sin6, ai->ai_addr, sizeof sin6);
      std::array<uint8_t, 16> bytes{};
      std::memcpy(bytes.data(), &sin6.sin6_addr, 16);
      a = InetAddress::V6(bytes, sin6.sin6_scope_id);
    } else {
      continue;
    }
    if (std::find(addresses.begin(), addresses.end(), a) == addresses.end()) addresses.push_back(a);
  }
  freeaddrinfo(list);
  return addresses.empty() ? EAI_NONAME : 0;
}

NameResolver& DefaultNameResolver() {
  static SystemNameResolver resolver;
  return resolver;
}

std::string ResolverErrorText(int code) { return gai_strerror(code); }

Status ResolveFailure(const std::string& host, int code) {
  return Status(StatusCode::kNotFound, host, "could not resolve")
      .WithReason(ResolverErrorText(code != 0 ? code : EAI_NONAME));
}

}  // namespace qv
