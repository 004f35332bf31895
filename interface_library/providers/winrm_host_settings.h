// The WS-Management values of hosts, in the library's "\Interface" settings:
// one subkey per host under "\Interface\WinRM" (the host's name in lower
// case), whose existence routes that host to the WS-Management provider
// even where remote hosts are otherwise turned off (QUORVANTIS_WMI_NO_REMOTE),
// with these values, each optional:
//
//   Address       (string)  connected to in place of the host's resolved name;
//                           TLS still checks the certificate against the host
//   Transport     (string)  "auto" (default), "https" or "http"
//   Port          (integer) the port of the chosen transport (5986 / 5985)
//   CAFile        (string)  the CA certificates that HTTPS trusts; default:
//                           the system's store
//   PinnedKey     (string)  the public key the host's certificate must hold
//                           ("sha256//<base64>", or a PEM/DER file)
//   BasicAllowed  (integer) 1: Basic login over HTTPS (never over HTTP)
//   TraceFolder   (string)  a folder that receives the plain envelopes
//
// Read once per locator. A value of the wrong type or an unknown transport
// leaves the default and is noted. Safe from any thread.
#pragma once

#include <map>
#include <string>

#include "interface_library/providers/winrm_transport.h"

namespace qv {

inline constexpr std::string_view kWinrmSubkey = "WinRM";

struct WinrmHostSettings {
  std::map<std::string, WinrmTarget, std::less<>> hosts;  // by host name in lower case
  std::string note;                                       // what could not be read
};

WinrmHostSettings ReadWinrmHostSettings();

}  // namespace qv
