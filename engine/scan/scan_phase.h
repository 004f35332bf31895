// ScanPhase: the middle of a scan cycle. ScanDevices builds the scanning
// queue (device lists, the hosts file, the known devices, this machine, the
// addresses of IP-range monitors), runs one worker per queued device under
// the concurrency limit, answers the workers' requests, stores what they
// found, and then settles every device's and user's online and offline time
// and notifications. docs/scan_phase.md describes the sources, the queue and
// the throughput rule.
//
// Rounds. The service thread waits in rounds (500 ms); a worker's request or
// finish ends a round's wait early (the workers' wake-up), while progress
// still counts whole 500-ms periods; with devices queued the first round
// does not wait. In a round the start step repeats while a queued node
// exists and workers plus discovery threads stay under the limit (limit 1
// starts one worker at a time), and again after the collect step for the
// slots it freed.
//
// Sweep. The pings of up to kSweptAhead queued nodes go out together on the
// phase's NetworkSweep ahead of their workers (nodes the skip rules would
// pass over are left out); the start step then runs as before, one queued
// node after the other from the head under the limit, and a worker's ping
// finds the sweep's answers (a silent address has waited its time-out
// alongside every other one, not in one of the few worker slots). What the
// worker does with them is unchanged: the same words, texts, events and
// progress as a worker that pinged alone.
//
// Hooks. What later parts of the engine do inside the phase is a
// ScanPhaseHooks table: event processing, the discovery threads (by default
// over the directory: its domains and their computers), statistics and
// directory synchronisation. Each hook is called at one place only.
//
// Service thread only; workers see the model through their WorkerSettings
// and requests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/base/time_tag.h"
#include "common/connectors/network_sweep.h"
#include "engine/database/audit_saving.h"
#include "engine/discovery/device_list_fetch_control.h"
#include "engine/scan/queued_node_cursor.h"
#include "engine/worker/worker_environment.h"
#include "platform/date_time.h"

namespace qv {

class ComputerFinder;
class DomainWorkGroup;
class DynamicData;
class ScanPhase;
class ScanningEngine;

struct ScanPhaseHooks {
  // Events, repeated events and responses of the cycle (status 2, 710-760).
  std::function<void(ScanPhase&)> processEvents;
  // The discovery threads: started (first) and continued each round. It
  // sets the phase's discovery-complete mark when nothing is left to run.
  std::function<void(ScanPhase&, bool first)> manageDiscoveryThreads;
  // A domain's statistics, or the global ones (null): below 1 when the
  // domain had nothing online.
  std::function<int(ScanPhase&, DomainWorkGroup*)> updateStatistics;
  // One domain's directory synchronisation; above 0 when it ran.
  std::function<int(ScanPhase&, DomainWorkGroup&)> syncDirectoryDomain;
};

// The engine's hooks: the event step, discovery over the directory, the
// statistics files and the directory synchronisation.
ScanPhaseHooks DefaultScanPhaseHooks();

struct ScanPhaseOptions {
  std::chrono::milliseconds round{500};
  // Given to every worker; its wake-up is the phase's own.
  WorkerEnvironment environment;
  // The folder of the device lists; empty: the database's folder.
  std::string listFolder;
  // Whether the pings of the queued nodes go out together on a sweep ahead
  // of their workers (which find the answers waiting); off, each worker
  // pings alone.
  bool sweep = true;
};

// One started worker as the phase tracks it.
struct RunningWorker {
  std::shared_ptr<ComputerFinder> worker;
  DateTime started;
};

// No more than this many queued nodes have their pings out ahead of their
// workers.
inline constexpr size_t kSweptAhead = 1024;

class ScanPhase {
 public:
  ScanPhase(ScanningEngine& engine, ScanPhaseHooks hooks = DefaultScanPhaseHooks(), ScanPhaseOptions options = {});
  ~ScanPhase();
  ScanPhase(const ScanPhase&) = delete;
  ScanPhase& operator=(const ScanPhase&) = delete;

  // The whole phase; answers 1.
  int ScanDevices(int64_t lostSeconds);

  // Builds the queue as the phase does before its wait loop (steps 1 to 9),
  // without starting workers; answers the devices found. qvdiag scan-queue.
  int BuildQueue(int64_t lostSeconds);

  ScanningEngine& Engine() { return engine_; }
  const ScanPhaseOptions& Options() const { return options_; }
  ScanPhaseHooks& Hooks() { return hooks_; }

  // --- State of one cycle.
  ScanQueue queue;
  QueuedNodeCursor startCursor;  // the start step's search through the queue
  // The sweep's look-ahead through the queue: the queued nodes it has not
  // looked at yet.
  QueuedNodeCursor sweepCursor{[this](const NetworkDevices2& node) {
    return node.State() == kNodeQueued && sweptAhead_.count(&node) == 0;
  }};
  std::vector<RunningWorker> running;
  std::vector<std::shared_ptr<ComputerFinder>> abandoned;
  std::set<std::string> ignoredNames;  // lower-cased names of the ignored-devices table
  std::set<uint32_t> answeredThisCycle;  // record ids whose worker saw them answer
  int devicesFound = 0;
  int devicesDone = 0;
  int workersStarted = 0;
  int workersAbandoned = 0;
  uint16_t monitorChecks = 0;
  uint16_t usersSeen = 0;
  uint16_t answeredComputers = 0;
  uint16_t answeredServers = 0;
  uint16_t answeredOthers = 0;
  uint32_t cycleEvents = 0;
  int discoveryThreads = 0;
  bool discoveryComplete = false;
  std::string runningText;
  int64_t creditedSeconds = 0;
  TimeTag startStamp;
  DateTime startTime;
  AuditMaxima auditMaxima;

  // The sweep of the queued nodes' pings (made with the first); the
  // recorded answers of a node's ping, taken by the worker that starts for
  // it (null when there are none).
  NetworkSweep& Sweep();
  std::shared_ptr<SweepTarget> TakeSweptPing(const NetworkDevices2& node);
  // The look-ahead has seen the node; its ping went out when `target` is
  // not null.
  void AddSweptPing(const NetworkDevices2& node, std::shared_ptr<SweepTarget> target);
  // The pings out whose workers have not started.
  size_t SweptPings() const { return sweptPings_.size(); }

  // The workers' wake-up: a request or a finish ends the current round.
  void Wake();
  // The same wake-up as a function other threads keep; safe to call after
  // the phase has ended.
  std::function<void()> Waker() const { return options_.environment.wake; }
  // Waits up to one round or until woken; answers whether it was woken.
  bool WaitRound();

 private:
  void ReadLists();
  void QueueLocalMachine();
  void CreateRenegadeDomains();
  void PostprocessDevices();
  void PostprocessUsers();
  void DomainStatistics();
  void Status(int step, int progress);
  void Log(int level, int32_t code, const std::string& text);

  // Shared with every worker's environment: an abandoned worker may still
  // signal it after the phase has ended.
  struct WakeSignal {
    std::mutex lock;
    std::condition_variable signal;
    bool woken = false;
  };

  ScanningEngine& engine_;
  ScanPhaseHooks hooks_;
  ScanPhaseOptions options_;
  std::shared_ptr<WakeSignal> wake_ = std::make_shared<WakeSignal>();
  std::unique_ptr<NetworkSweep> sweep_;
  std::unordered_map<const NetworkDevices2*, std::shared_ptr<SweepTarget>> sweptPings_;
  std::unordered_set<const NetworkDevices2*> sweptAhead_;  // looked at by the sweep's look-ahead
};

// The settled domain of a queued node before its worker starts (a node of a
// device type 1 to 28; others are left alone).
void AssignDiscoveredDomain(ScanPhase& phase, NetworkDevices2& node);

// The scan stamp of a device: the start stamp of the last cycle that
// examined it (record bytes 884-887).
TimeTag ScanStampOf(const DynamicData& record);
void SetScanStamp(DynamicData& record, TimeTag stamp);

}  // namespace qv
