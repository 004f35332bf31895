// An IPv4 or IPv6 host address as the network layer uses it: the family, the
// address bytes in network order and, for IPv6, the scope (interface) id.
// A plain value; safe to copy between threads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <sys/socket.h>

namespace qv {

struct InetAddress {
  int family = AF_UNSPEC;             // AF_INET or AF_INET6; AF_UNSPEC when empty
  std::array<uint8_t, 16> bytes{};    // IPv4 uses the first 4 bytes
  uint32_t scopeId = 0;               // IPv6 only

  // An IPv4 address from its 32-bit word in network byte order.
  static InetAddress V4(uint32_t networkOrder);
  static InetAddress V6(const std::array<uint8_t, 16>& bytes, uint32_t scopeId = 0);
  // Parses a literal address ("127.0.0.1", "::1", "fe80::1%2"); an empty
  // address (family AF_UNSPEC) when the text is not a literal.
  static InetAddress FromText(const std::string& text);

  bool IsV4() const { return family == AF_INET; }
  bool IsV6() const { return family == AF_INET6; }
  // The IPv4 word in network byte order (0 for other families).
  uint32_t V4Word() const;
  // The usual text: dotted decimal or the compressed IPv6 form.
  std::string Text() const;

  bool operator==(const InetAddress&) const = default;
};

}  // namespace qv
