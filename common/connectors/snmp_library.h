// One-time set-up of the net-snmp library for this process: no configuration
// files and no MIB modules are read (so nothing is printed about missing MIB
// files), and init_snmp runs once. Every user of net-snmp in the process calls
// EnsureSnmpLibrary first; it is thread-safe and cheap after the first call.
// Its first call sets MIBS to empty in the environment, so programs call it
// early at start-up, before other threads read the environment.
// SnmpLibraryLock serialises the library's OID parser, whose MIB tree state is
// shared.
#pragma once

#include <mutex>

namespace qv {

void EnsureSnmpLibrary();
std::mutex& SnmpLibraryLock();

}  // namespace qv
