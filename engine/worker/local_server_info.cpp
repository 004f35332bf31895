#include "engine/worker/local_server_info.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include "platform/ascii_chars.h"
#include "platform/machine_name.h"

namespace qv {
namespace {

// The first IPv4 address of an interface that is up and not loopback, else
// the first such IPv6 address; empty when none.
std::string FirstOutsideAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string v4;
  std::string v6;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET && v4.empty()) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
      if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) v4 = text;
    } else if (entry->ifa_addr->sa_family == AF_INET6 && v6.empty()) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) || IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
      if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) != nullptr) v6 = text;
    }
  }
  freeifaddrs(list);
  return !v4.empty() ? v4 : v6;
}

}  // namespace

int ReadLocalServerInfo(NetworkDevices2& node) {
  const std::string host = SystemHostName();
  if (host.empty()) return -1;
  const std::string name = LocalMachineName();
  node.deviceName = name;
  node.computerName = name;
  node.address = FirstOutsideAddress();
  if (node.address.empty()) node.address = "127.0.0.1";
  node.serverType = kServerTypeWorkstation | kServerTypeServer | kServerTypeUnix;
  node.osVersion = kLocalOsVersionWord;
  return 1;
}

bool NamesThisMachine(const std::string& host) {
  if (host.empty() || host == "." || AsciiEqualsIgnoringCase(host, "localhost") || host == "::1") return true;
  if (host.rfind("127.", 0) == 0) return true;
  const std::string name = LocalMachineName();
  if (AsciiEqualsIgnoringCase(host, name)) return true;
  const std::string shortName = name.substr(0, name.find('.'));
  return AsciiEqualsIgnoringCase(host, shortName);
}

int ReadServerInfo(NetworkDevices2& node) {
  if (!NamesThisMachine(node.deviceName)) return -3;
  NetworkDevices2 facts;
  if (ReadLocalServerInfo(facts) < 1) return -3;
  node.computerName = facts.computerName;
  node.address = facts.address;
  node.serverType = facts.serverType;
  node.osVersion = facts.osVersion;
  return 1;
}

std::string LocalDomainLabel() {
  const std::string host = SystemHostName();
  const size_t dot = host.find('.');
  if (dot == std::string::npos) return {};
  std::string label = host.substr(dot + 1, host.find('.', dot + 1) - dot - 1);
  for (char& c : label) c = AsciiLower(c);
  return label;
}

}  // namespace qv
