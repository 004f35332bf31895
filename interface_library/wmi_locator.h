// The locator: what the requests create in place of IWbemLocator. It is a
// provider that hands each ConnectServer to the provider of the namespace
// path's host: this machine (".", empty, its own names, loopback addresses)
// to the local provider, a host with a folder under the recorded-machines
// folder to the recorded provider, any other host to the remote provider
// (unreachable, 0x800706BA, until WS-Management is built).
//
// Tests install a provider of their own for every locator created after it
// (SetWmiLocatorForTesting), so the requests' tests run against an in-memory
// machine. Safe from any thread.
#pragma once

#include <memory>

#include "interface_library/wmi_provider.h"

namespace qv {

std::shared_ptr<WmiProvider> CreateWmiLocator();

// Every CreateWmiLocator after this answers `provider`; null restores the
// real locator.
void SetWmiLocatorForTesting(std::shared_ptr<WmiProvider> provider);

}  // namespace qv
