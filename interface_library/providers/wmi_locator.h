// The locator: what the requests create in place of IWbemLocator. It is a
// provider that hands each ConnectServer to the provider of the namespace
// path's host:
//
//   ".", no host, this machine's names (LocalMachineName, the host name and
//   its short form, ASCII case folded), "localhost" and loopback addresses
//   (127.0.0.0/8, ::1, ::ffff:127.x.x.x, "[::1]")          -> the local provider
//   a host with WS-Management values of its own
//   (winrm_host_settings.h)                                 -> the WS-Management provider
//   a host with a folder under the recorded-machines folder -> the recorded provider
//   any other host                                          -> the WS-Management provider
//
// This machine's names always go to the local provider, even where the
// recorded-machines folder holds a folder of that name. With
// QUORVANTIS_WMI_NO_REMOTE=1 "any other host" answers unreachable
// (kRpcEServerUnavailable) at once, with a detail saying remote hosts are
// turned off; a host with values of its own still reaches its service (so
// tests point hosts at a loopback stand-in and nothing else leaves the
// machine).
//
// Each locator reads the library's settings (interface_settings.h: the
// recorded-machines folder, the no-remote switch; winrm_host_settings.h) and
// the data folder (for the calls log) once, when it is created; the
// WS-Management provider keeps its connections for the locator's life (one
// per host and login, so each NTLM connection stays open); a recorded host's folder is
// looked for at each connect.
//
// Tests install a provider of their own for every locator created after it
// (SetWmiLocatorForTesting), so the requests' tests run against an in-memory
// machine. Safe from any thread.
#pragma once

#include <memory>
#include <string_view>

#include "interface_library/wmi/wmi_provider.h"

namespace qv {

std::shared_ptr<WmiProvider> CreateWmiLocator();

// Every CreateWmiLocator after this answers `provider`; null restores the
// real locator.
void SetWmiLocatorForTesting(std::shared_ptr<WmiProvider> provider);

// Whether a host of a namespace path names this machine ("" included).
bool IsLocalWmiHost(std::string_view host);

}  // namespace qv
