// The service thread's side of the scan workers: the queue of known devices
// and of IP-range addresses, one pass of starting and collecting workers,
// the answers to a paused worker's requests, the monitors a worker runs and
// the alias test.
//
// An IP range queues at most 65,536 addresses (an editor keeps ranges far
// below that); only the first 256 addresses of a range have exclusion bytes
// in the monitor, so later ones are never excluded; a reversed range queues
// nothing; the address loop cannot wrap past 255.255.255.255. A user looked
// up for a worker is looked up in the domain the worker names.
//
// Service thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "common/records/monitor_object.h"

namespace qv {

class ComputerFinder;
class DomainWorkGroup;
class DynamicData;
class ScanPhase;
struct NetworkDevices2;

inline constexpr uint32_t kMaxRangeAddresses = static_cast<uint32_t>(kRangeAddressLimit);

// The worker time-out of a WorkerTimeSec value: below 60, 59 seconds;
// otherwise the value's minutes and seconds.
int WorkerTimeoutSeconds(int workerTimeSec);

void QueueKnownDevices(ScanPhase& phase, int rediscoverMinutes);
int QueueRangeAddresses(ScanPhase& phase);

// A worker for the node, not started: its WorkerSettings from the node's
// record and domain and the settings block, its deadline the time-out from
// now, and the record's monitors when it has monitoring on.
std::shared_ptr<ComputerFinder> MakeWorker(ScanPhase& phase, const std::shared_ptr<NetworkDevices2>& node);

// One pass of start and collect, and of start again when the collect step
// freed slots: -100 when no node is queued and no worker runs, else 1.
int ProcessWorkers(ScanPhase& phase);

// Answers the worker's pending request (it is paused) and lets it go on.
void AnswerWorkerRequest(ScanPhase& phase, ComputerFinder& worker);
void CollectWorkerMonitors(ScanPhase& phase, NetworkDevices2& node, const DynamicData* record,
                           const DomainWorkGroup* domain);
// A node with an address whose audit names another computer: the worker is
// marked an alias and stopped, the node done.
bool IsAliasWorker(ScanPhase& phase, NetworkDevices2& node, ComputerFinder& worker);

}  // namespace qv
