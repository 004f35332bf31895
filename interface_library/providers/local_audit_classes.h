// The audited classes of the local provider: what this Linux machine can
// tell of each, read from files below the facts' root folder ("/" on the
// machine itself; tests point it at a small fixture tree) and from system
// calls (statvfs for the space of mounted file systems, getifaddrs for the
// adapters' addresses; both only on the real root). No shell, no program
// is started. A property the machine cannot tell stays null; a class with
// no Linux source has no row here and enumerates empty. docs/local_audit.md
// holds the mapping as a table.
//
// Stateless functions, safe from any thread.
#pragma once

#include <vector>

#include "interface_library/providers/local_machine_facts.h"
#include "interface_library/wmi/wmi_object.h"
#include "interface_library/wmi/wmi_schema.h"

namespace qv {

std::vector<WmiObject> LocalProcessors(const LocalMachineFacts& facts, const WmiSchema& schema);
// Win32_CacheMemory rows, answered for CIM_CacheMemory too.
std::vector<WmiObject> LocalCaches(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalBios(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalComputerSystemProduct(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalDiskDrives(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalLogicalDisks(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalNetworkAdapters(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalAdapterConfigurations(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalPnPEntities(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalUsbControllers(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalSoundDevices(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalKeyboards(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalPointingDevices(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalBatteries(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalProcesses(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalProducts(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalEnvironment(const LocalMachineFacts& facts, const WmiSchema& schema);
std::vector<WmiObject> LocalUserAccounts(const LocalMachineFacts& facts, const WmiSchema& schema);

}  // namespace qv
