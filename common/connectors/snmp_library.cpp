#include "common/connectors/snmp_library.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>

namespace qv {

void EnsureSnmpLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // No snmp.conf, no MIB modules: identifiers are handled as numbers, and
    // nothing is printed about MIB files this machine does not have. MIBS
    // stays empty for the rest of the run so that a later init_snmp (for
    // sessions) does not load them either.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    setenv("MIBS", "", 1);
    // The MIB parser alone; init_snmp would also create state folders
    // (/var/lib/snmp) that parsing identifiers does not need.
    netsnmp_init_mib();
  });
}

std::mutex& SnmpLibraryLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace qv
