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
// still counts whole 500-ms periods. In a round the start step repeats while
// a queued node exists and workers plus discovery threads stay under the
// limit (limit 1 starts one worker at a time).
//
// Hooks. What later parts of the engine do inside the phase is a
// ScanPhaseHooks table: event processing, the discovery threads (the default
// has none to run and marks discovery complete at once), statistics and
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
#include <vector>

#include "common/base/time_tag.h"
#include "engine/audit_saving.h"
#include "engine/device_list_fetch_control.h"
#include "engine/queued_node_cursor.h"
#include "engine/worker_environment.h"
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

// Hooks that do nothing but end the discovery at once.
ScanPhaseHooks DefaultScanPhaseHooks();

struct ScanPhaseOptions {
  std::chrono::milliseconds round{500};
  // Given to every worker; its wake-up is the phase's own.
  WorkerEnvironment environment;
  // The folder of the device lists; empty: the database's folder.
  std::string listFolder;
};

// One started worker as the phase tracks it.
struct RunningWorker {
  std::shared_ptr<ComputerFinder> worker;
  DateTime started;
};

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

  // The workers' wake-up: a request or a finish ends the current round.
  void Wake();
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
};

// The settled domain of a queued node before its worker starts (a node of a
// device type 1 to 28; others are left alone).
void AssignDiscoveredDomain(ScanPhase& phase, NetworkDevices2& node);

// The scan stamp of a device: the start stamp of the last cycle that
// examined it (record bytes 884-887).
TimeTag ScanStampOf(const DynamicData& record);
void SetScanStamp(DynamicData& record, TimeTag stamp);

}  // namespace qv
