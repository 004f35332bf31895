// NetworkDevices2: one node of the engine's scanning queue. This is the part
// the cycle fills today, the engine's own machine as the server-information
// probe reports it; the worker management adds the rest of a node.
//
// A plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Server type bits of a node (as the Windows networking server types).
inline constexpr uint32_t kServerTypeWorkstation = 0x1;
inline constexpr uint32_t kServerTypeServer = 0x2;
inline constexpr uint32_t kServerTypeUnix = 0x800;

struct NetworkDevices2 {
  std::string deviceName;    // the machine's name
  std::string computerName;  // the name its networking reports
  std::string address;       // its address as text
  uint32_t serverType = 0;   // kServerType... bits
  uint16_t osVersion = 0;    // major version in bits 8-11, minor in bits 0-7
};

}  // namespace qv
