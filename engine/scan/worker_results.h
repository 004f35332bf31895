// What the service thread does with a collected worker: the domain, the
// logged-on user and the record updates of a worker that finished normally
// (SettleFinishedWorker), then the history records, the audit, the creation
// of an unknown device and the copy back into the model
// (StoreWorkerResults). Both work on the copy of the worker's settings that
// the collect step took under the worker's lock; history records of both
// kinds go to the "Tracking information" table.
//
// Service thread only.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class ComputerFinder;
class ScanPhase;
class ScanningEngine;
class WorkerSettings;
struct NetworkDevices2;

void SettleFinishedWorker(ScanPhase& phase, ComputerFinder& worker, WorkerSettings& copy);
void StoreWorkerResults(ScanPhase& phase, ComputerFinder& worker, WorkerSettings& copy, int resultLevel);

// Creates the device record of a scanned node: the new id (written into the
// node and the copy), 0 when the node must answer first and did not, -1 for
// an empty name or a name the model knows. A node whose domain id names no
// domain, with the worker's domain unknown too, goes to the default device
// domain (-1).
int64_t CreateDeviceFromScan(ScanningEngine& engine, NetworkDevices2& entry, WorkerSettings& copy,
                             const std::string& systemName, const std::string& systemDescription, bool reportOffline);

}  // namespace qv
