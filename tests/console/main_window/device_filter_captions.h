#pragma once

#include <string>
#include <vector>

namespace qv::test {

// The device page's filter items, top down, as the filter rules build them:
// the domain kinds, the states, then the fifteen device types.
inline std::vector<std::string> DeviceFilterCaptions() {
  return {"-",
          "Default Quorvantis domain",
          "Directory enabled domains",
          "User defined domains",
          "Workgroups",
          "-",
          "Online",
          "Offline",
          "Obsolete",
          "-",
          "Computer",
          "Laptop",
          "Server",
          "Virtual server",
          "Database server",
          "Mail server",
          "LDAP server",
          "File server",
          "Terminal server",
          "Network device",
          "Printer",
          "Router",
          "Switch",
          "Firewall",
          "Hub"};
}

}  // namespace qv::test
