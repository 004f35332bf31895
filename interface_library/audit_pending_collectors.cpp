// The collectors of the storage, network, device, software and security
// families, in the places the run calls them. Until a family is built its
// collectors run no query, add nothing to the progress and return 0, so
// their lists stay empty and their counts 0: nothing is invented.
#include "interface_library/audit_collector.h"

namespace qv {

int AuditCollector::CollectNetworkAdapterConfigurations(bool) { return 0; }
int AuditCollector::CollectLogicalDisks() { return 0; }
int AuditCollector::CollectDiskDrives() { return 0; }
void AuditCollector::CollectPresenceProbes() {}
void AuditCollector::CollectSecurityProducts() {}
void AuditCollector::CollectBrowserVersion() {}
int AuditCollector::CollectPnPDevices() { return 0; }
int AuditCollector::CollectSystemSlots() { return 0; }
int AuditCollector::CollectEnvironment() { return 0; }
int AuditCollector::CollectPrinters() { return 0; }
int AuditCollector::CollectShares(bool) { return 0; }
int AuditCollector::CollectProcesses() { return 0; }
int AuditCollector::CollectServices() { return 0; }
int AuditCollector::CollectHotFixes() { return 0; }
int AuditCollector::CollectVideoControllers() { return 0; }
int AuditCollector::CollectDesktopMonitors() { return 0; }
int AuditCollector::CollectSoundDevices() { return 0; }
int AuditCollector::CollectKeyboards() { return 0; }
int AuditCollector::CollectPointingDevices() { return 0; }
int AuditCollector::CollectPortConnectors() { return 0; }
int AuditCollector::CollectProducts() { return 0; }

}  // namespace qv
