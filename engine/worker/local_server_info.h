// The server-information probe of the machine the engine runs on: its name
// (machine and computer name alike), its first address that is not loopback
// (else 127.0.0.1), the server type of a workstation and server that is a
// Unix server (0x803), and the operating-system version word of a current
// Windows (10.0), which the parts that compare version codes expect.
//
// Safe to call from any thread.
#pragma once

#include <string>

#include "engine/worker/network_devices2.h"

namespace qv {

inline constexpr uint16_t kLocalOsVersionWord = 0x0A00;

// 1 with the node filled; -1 when the host name cannot be read.
int ReadLocalServerInfo(NetworkDevices2& node);

// The server information of a scanned node: for a node that names this
// machine (".", "localhost", its name or short name, a loopback address)
// the same facts as ReadLocalServerInfo, leaving the node's own name; 1.
// No server-information service answers for another machine here: -3.
int ReadServerInfo(NetworkDevices2& node);

// Whether a host text names the machine the engine runs on.
bool NamesThisMachine(const std::string& host);

// The first label of this host's DNS domain ("corp" for
// "pc1.corp.example.com"), empty when the host name has no domain part.
std::string LocalDomainLabel();

}  // namespace qv
