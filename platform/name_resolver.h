// Host name resolution behind one small interface, so that callers can be
// tested with names that resolve the way a test needs (IPv6 only, IPv4 only,
// not at all) without touching the system's resolver.
//
// SystemNameResolver uses getaddrinfo (any family, the system's preference
// order, one answer per address). It is stateless and safe to call from any
// thread; DefaultNameResolver() returns one process-wide instance.
#pragma once

#include <string>
#include <vector>

#include "platform/inet_address.h"
#include "platform/status.h"

namespace qv {

class NameResolver {
 public:
  virtual ~NameResolver() = default;
  // Fills `addresses` in the resolver's order of preference. Answers 0 on
  // success, else a getaddrinfo error code (EAI_NONAME, ...); on failure the
  // list is empty.
  virtual int Resolve(const std::string& host, std::vector<InetAddress>& addresses) = 0;
};

class SystemNameResolver : public NameResolver {
 public:
  int Resolve(const std::string& host, std::vector<InetAddress>& addresses) override;
};

NameResolver& DefaultNameResolver();

// The text of a getaddrinfo error code (gai_strerror).
std::string ResolverErrorText(int code);

// Why `host` did not resolve: "could not resolve <host>: <the text of
// `code`>" as its Text(); code 0 (an empty answer) reads as EAI_NONAME.
Status ResolveFailure(const std::string& host, int code);

}  // namespace qv
