#include "platform/inet_address.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <cstring>

namespace qv {

InetAddress InetAddress::V4(uint32_t networkOrder) {
  InetAddress a;
  a.family = AF_INET;
  std::memcpy(a.bytes.data(), &networkOrder, 4);
  return a;
}

InetAddress InetAddress::V6(const std::array<uint8_t, 16>& bytes, uint32_t scopeId) {
  InetAddress a;
  a.family = AF_INET6;
  a.bytes = bytes;
  a.scopeId = scopeId;
  return a;
}

InetAddress InetAddress::FromText(const std::string& text) {
  InetAddress a;
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return V4(v4.s_addr);
  std::string host = text;
  uint32_t scope = 0;
  if (const auto percent = host.find('%'); percent != std::string::npos) {
    const std::string zone = host.substr(percent + 1);
    host.resize(percent);
    scope = if_nametoindex(zone.c_str());
    if (scope == 0) {
      char* end = nullptr;
      const unsigned long n = std::strtoul(zone.c_str(), &end, 10);
      if (zone.empty() || *end != '\0') return a;
      scope = static_cast<uint32_t>(n);
    }
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    std::array<uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &v6, 16);
    return V6(bytes, scope);
  }
  return a;
}

uint32_t InetAddress::V4Word() const {
  if (family != AF_INET) return 0;
  uint32_t word = 0;
  std::memcpy(&word, bytes.data(), 4);
  return word;
}

std::string InetAddress::Text() const {
  char buffer[INET6_ADDRSTRLEN] = {};
  if (family == AF_INET) {
    inet_ntop(AF_INET, bytes.data(), buffer, sizeof buffer);
  } else if (family == AF_INET6) {
    inet_ntop(AF_INET6, bytes.data(), buffer, sizeof buffer);
  }
  return buffer;
}

}  // namespace qv
