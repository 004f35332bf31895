// Which login a monitor's SNMP or WMI check connects with. One rule for the
// engine's scan (its service thread answers the worker's login requests with
// it) and the console's monitor test (the SNMP and WMI browsers run a test
// as the scan would run the check):
//   SNMP: the community is the user name of the login the monitor names,
//     when the model holds that login; otherwise "public".
//   WMI: the user and password of the login the monitor names, when the
//     model holds it and it may be used for WMI (not disabled, not refused
//     for WMI); otherwise none: the check connects as the program's own
//     account (the engine's service account; the console's user in a test).
// A monitor with login id 0 names none: its answer needs no model
// (UnnamedMonitorLogin), so the scan asks its service thread nothing.
//
// The model is only read (ResolveSecurityObject notes the login it found);
// the model's thread only.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class EngineData;

inline constexpr char16_t kDefaultSnmpCommunity[] = u"public";

struct MonitorLogin {
  std::u16string user;        // SNMP: the community
  std::u16string password;    // WMI only
  std::int32_t loginId = 0;   // the login used; 0 none
};

// What a check of `kind` uses when its monitor names no login.
MonitorLogin UnnamedMonitorLogin(int kind);
// What a check of `kind` uses for the monitor's login id.
MonitorLogin ResolveMonitorLogin(EngineData& model, int kind, std::uint32_t loginId);

}  // namespace qv
