#include "engine/scan/scan_phase.h"

#include <cstring>
#include <filesystem>

#include "common/base/ipv4_pattern.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/port_mappings.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/engine_log.h"
#include "engine/core/engine_model_operations.h"
#include "engine/core/scanning_engine.h"
#include "engine/core/statistics_writer.h"
#include "engine/discovery/directory_network_enumerator.h"
#include "engine/discovery/directory_sync.h"
#include "engine/discovery/discovery_scan_queue.h"
#include "engine/discovery/network_discovery.h"
#include "engine/events/event_processing.h"
#include "engine/scan/scan_domains.h"
#include "engine/scan/scan_users.h"
#include "engine/scan/worker_management.h"
#include "engine/upkeep/daily_upkeep.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/network_devices2.h"

namespace qv {

namespace {

inline constexpr size_t kScanStampOffset = 884;
inline constexpr uint32_t kDdChangedSettings = 1u << 30;
inline constexpr uint32_t kDdOutsideCycle = 1u << 28;
inline constexpr uint32_t kEventFlagOfflineNotice = 1u << 13;
inline constexpr uint8_t kDomainSettingsApply = 1u << 0;

bool IsServerType(int type) { return (type >= 3 && type <= 9) || (type >= 20 && type <= 28); }

// The effective value of a scan setting word (NormalizeServerAuditWord).
uint16_t Effective(uint16_t word) {
  if ((word & 0x2) == 0) word &= static_cast<uint16_t>(~0xC0);
  if (word > 1) word |= 1;
  return word;
}

// A notification about a device; `value` is its event value (a device's
// audit error code reads as "Scan error on <device>: ...").
void Notify(EngineData& model, uint32_t sourceId, uint32_t extraFlags, uint32_t value = 0) {
  auto event = std::make_unique<EventObject>(0, sourceId, false, kEventKindNotification);
  event->SetFlags(event->Flags() | extraFlags);
  event->SetWord20(value);
  model.Events().push_back(std::move(event));
}

}  // namespace

TimeTag ScanStampOf(const DynamicData& record) {
  uint32_t raw = 0;
  std::memcpy(&raw, reinterpret_cast<const uint8_t*>(static_cast<const DynamicDataImage*>(&record)) + kScanStampOffset,
              4);
  return TimeTag::FromRaw(raw);
}

void SetScanStamp(DynamicData& record, TimeTag stamp) {
  const uint32_t raw = stamp.Raw();
  std::memcpy(reinterpret_cast<uint8_t*>(static_cast<DynamicDataImage*>(&record)) + kScanStampOffset, &raw, 4);
}

ScanPhaseHooks DefaultScanPhaseHooks() {
  ScanPhaseHooks hooks;
  // The offline events, the finished workers' events, repeats and responses.
  hooks.processEvents = [](ScanPhase& phase) {
    EventSources sources;
    sources.findOfflineEvents = [&phase](ScanningEngine& engine) { FindOfflineEvents(engine, &phase.cycleEvents); };
    sources.takeWorkerEvents = [&phase](ScanningEngine& engine, CycleStages::EventList& into) {
      for (NetworkDevices2* node = phase.queue.get(); node != nullptr; node = node->next.get()) {
        if (node->State() != kNodeDone || !node->HasEvents()) continue;
        WriteEngineLog(engine, 9, 0, nullptr, false, node->deviceName + ". Events");
        for (const EventObject& event : node->Events()) into.push_back(std::make_unique<EventObject>(event));
      }
    };
    ProcessEvents(phase.Engine(), sources);
  };
  // Discovery over the directory: one manager for the phase, made at its
  // first call, putting what it finds into the phase's queue. Machines it
  // adds count as found devices, so the wait loop waits for their workers.
  struct Discovery {
    std::unique_ptr<DiscoveryScanQueue> queue;
    std::unique_ptr<DiscoveryManager> manager;
    uint32_t counted = 0;
  };
  auto discovery = std::make_shared<Discovery>();
  hooks.manageDiscoveryThreads = [discovery](ScanPhase& phase, bool first) {
    if (!discovery->manager) {
      discovery->queue = std::make_unique<DiscoveryScanQueue>(phase.queue);
      discovery->manager = std::make_unique<DiscoveryManager>(
          [](ScanningEngine& engine, const DiscoveredNode*) -> std::shared_ptr<NetworkEnumerator> {
            return DirectoryNetworkEnumerator::ForEngine(engine);
          },
          *discovery->queue);
      discovery->manager->SetDomainMaker(FindOrCreateDomain);
      discovery->manager->SetWake(phase.Waker());
    }
    DiscoveryManager& manager = *discovery->manager;
    ManageDiscoveryThreads(phase.Engine(), manager, first);
    phase.discoveryThreads = manager.RunningCount();
    phase.discoveryComplete = manager.Complete();
    phase.devicesFound += static_cast<int>(manager.DevicesFound() - discovery->counted);
    discovery->counted = manager.DevicesFound();
  };
  hooks.updateStatistics = [](ScanPhase& phase, DomainWorkGroup* domain) -> int {
    ScanningEngine& engine = phase.Engine();
    if (domain != nullptr) return UpdateStatistics(engine, *domain);
    CycleStatisticsCounts counts;
    counts.users = phase.usersSeen;
    counts.computers = static_cast<uint32_t>(phase.answeredComputers) + phase.answeredServers;
    counts.servers = phase.answeredServers;
    counts.devices = phase.answeredOthers;
    for (MonitorObject* monitor = engine.Model().FirstMonitor(); monitor != nullptr; monitor = monitor->Next()) {
      if ((monitor->Image().options & kMonitorClearedAtMount) != 0) ++counts.ipRangeMonitors;
    }
    counts.monitorChecks = phase.monitorChecks;
    counts.responses = static_cast<uint32_t>(engine.EventCounters().responses);
    return UpdateStatistics(engine, counts);
  };
  hooks.syncDirectoryDomain = [](ScanPhase& phase, DomainWorkGroup& domain) {
    return SyncDirectoryDomain(phase.Engine(), &domain);
  };
  return hooks;
}

ScanPhase::ScanPhase(ScanningEngine& engine, ScanPhaseHooks hooks, ScanPhaseOptions options)
    : engine_(engine), hooks_(std::move(hooks)), options_(std::move(options)) {
  auto previous = options_.environment.wake;
  options_.environment.wake = [wake = wake_, previous] {
    if (previous) previous();
    {
      std::lock_guard guard(wake->lock);
      wake->woken = true;
    }
    wake->signal.notify_all();
  };
}

ScanPhase::~ScanPhase() {
  // Workers still listed are let go: a worker at 99 frees itself, any other
  // ends by itself and nothing it writes is read.
  for (RunningWorker& entry : running) {
    if (entry.worker) entry.worker->Abandon();
  }
  for (auto& worker : abandoned) worker->Abandon();
}

NetworkSweep& ScanPhase::Sweep() {
  if (!sweep_) {
    NetworkSweep::Backends backends;
    backends.icmp = options_.environment.icmp;
    backends.resolver = options_.environment.resolver;
    // A worker finds its node's answers only while they are fresh
    // (SweepTarget::kLongestReplayAge, by the phase's clock), and the pings
    // in flight follow "Concurrent worker threads".
    backends.clock = options_.environment.clock;
    const int64_t workers = engine_.Model().store.workerThreadLimit;
    sweep_ = std::make_unique<NetworkSweep>(backends, NetworkSweep::EchoesInFlightFor(workers));
  }
  return *sweep_;
}

std::shared_ptr<SweepTarget> ScanPhase::TakeSweptPing(const NetworkDevices2& node) {
  const auto found = sweptPings_.find(&node);
  if (found == sweptPings_.end()) return nullptr;
  std::shared_ptr<SweepTarget> target = std::move(found->second);
  sweptPings_.erase(found);
  return target;
}

void ScanPhase::AddSweptPing(const NetworkDevices2& node, std::shared_ptr<SweepTarget> target) {
  sweptAhead_.insert(&node);
  if (target != nullptr) sweptPings_[&node] = std::move(target);
}

void ScanPhase::Wake() { options_.environment.wake(); }

bool ScanPhase::WaitRound() {
  std::unique_lock guard(wake_->lock);
  const bool woken = wake_->signal.wait_for(guard, options_.round, [this] { return wake_->woken; });
  wake_->woken = false;
  return woken;
}

void ScanPhase::Status(int step, int progress) { engine_.Status(step, progress); }

void ScanPhase::Log(int level, int32_t code, const std::string& text) {
  WriteEngineLog(engine_, level, code, nullptr, false, text);
}

void AssignDiscoveredDomain(ScanPhase& phase, NetworkDevices2& node) {
  if (node.deviceType < 1 || node.deviceType > 28) return;
  EngineData& model = phase.Engine().Model();
  DynamicData* device = model.FindNodeByName(nullptr, TextTools::ToLowerAscii(node.deviceName), kAnyDomainId, false);
  DomainWorkGroup* domain = nullptr;
  if (device != nullptr) {
    node.recordId = device->recordId;
    domain = model.FindDomain(static_cast<int16_t>(device->basic.domainId));
    if (domain != nullptr) {
      const std::string named = TextTools::ToLowerAscii(node.DomainName());
      domain = named.empty() ? nullptr : model.FindDomainByName(named);
    }
  }
  if (domain == nullptr) domain = model.FindDomain(node.DomainId());
  if (domain == nullptr) domain = model.FindDomain(kDefaultDeviceDomainId);
  if (domain == nullptr) return;
  node.SetDomainId(domain->id);
  if (device != nullptr && (device->flags >> 16 & kDomainSettingsApply) != 0) {
    const uint16_t before = device->auditSelection;
    device->auditSelection = IsServerType(device->basic.deviceType) ? domain->serverAuditSelection
                                                                     : domain->auditSelection;
    if (Effective(before) != Effective(device->auditSelection)) device->flags |= kDdChangedSettings;
  }
}

void ScanPhase::ReadLists() {
  const uint32_t options = engine_.Model().store.discoveryOptions;
  if ((options & (kDiscoveryHostsFile | kDiscoveryNetworkDeviceLists | kDiscoveryComputerLists |
                  kDiscoveryDeviceLists)) == 0) {
    return;
  }
  std::string folder = options_.listFolder;
  if (folder.empty()) folder = std::filesystem::path(engine_.Location().GivenPath()).parent_path().string();
  DeviceListFetchControl control(engine_.Model(), "");
  control.SetRefusalLog([this](const std::string& text) { Log(2, 0, text); });
  control.SetFileRefusal([this](const std::string& path, const std::string& why) {
    SayRefusal(engine_, "Cannot read the hosts file", path, why);
  });
  Status(2, 50);
  const auto report = [this](int result, const std::string& returnText, const std::string& foundText,
                             const std::string& suffix) {
    if (result < 0) {
      Log(1, 1, returnText + std::to_string(result));
    } else {
      devicesFound += result;
      Log(4, 0, foundText + std::to_string(result) + suffix);
    }
  };
  try {
    if (options & kDiscoveryDeviceLists) {
      Log(9, 0, "Device lists.");
      report(control.GetComputerListText(kListKindXml, queue, folder), "Discovery, Device List: Return code #",
             "Discovery, Device List: ", " devices found");
    }
    Status(2, 59);
    if (options & kDiscoveryNetworkDeviceLists) {
      Status(2, 60);
      Log(9, 0, "[Legacy] Network devices.");
      report(control.GetComputerListText(kListKindNetwork, queue, folder),
             "Discovery, [Legacy] Device network list: Return code #", "Discovery, [Legacy] Device network list: ",
             " devices");
    }
    Status(2, 69);
    if (options & kDiscoveryComputerLists) {
      Status(2, 70);
      Log(9, 0, "[Legacy] Computers.");
      report(control.GetComputerListText(kListKindComputer, queue, folder),
             "Discovery, [Legacy] Device computer list: Return code #", "Discovery, [Legacy] Device computer list: ",
             " devices");
    }
    Status(2, 79);
    if (options & kDiscoveryHostsFile) {
      Status(2, 80);
      Log(9, 0, "HOSTS file");
      report(control.GetHOSTS(queue), "Discovery, HOSTS: Return code #", "Discovery, HOSTS: ", " devices");
    }
    Log(9, 0, "Device lists done.");
    Status(2, 150);
  } catch (const std::exception& error) {
    Log(2, 1, std::string("Discovery error! (") + error.what() + ")");
  }
}

void ScanPhase::QueueLocalMachine() {
  const NetworkDevices2& local = engine_.LocalMachine();
  if (local.deviceName.empty() || (engine_.Model().store.discoveryOptions & kDiscoveryAlwaysDetectHost) == 0) return;
  uint32_t address = 0;
  ParseIPv4Pattern(local.address, address);
  if (NetworkDevices2* known = queue != nullptr ? queue->FindByName(local.deviceName) : nullptr) {
    // Queued already as a known device: it is still this machine, and what
    // the probe read of it (its server-type bits above all, which take it
    // into the audit stage) goes with it.
    known->serverType |= local.serverType;
    known->osVersion = local.osVersion;
    known->computerName = local.computerName;
    if (known->IPv4() == 0 && address != 0) known->SetIPv4(address);
    return;
  }
  EngineData& model = engine_.Model();
  auto node = std::make_shared<NetworkDevices2>(10, local.deviceName, 0, kDefaultDeviceDomainId);
  node->computerName = local.computerName;
  node->address = local.address;
  node->serverType = local.serverType;
  node->osVersion = local.osVersion;
  if (address != 0) node->SetIPv4(address);
  if (const DynamicData* known = model.FindNodeByName(nullptr, local.deviceName, kAnyDomainId, false)) {
    node->recordId = known->recordId;
    if (const DomainWorkGroup* domain = model.FindDomain(static_cast<int16_t>(known->basic.domainId))) {
      node->SetDomainId(domain->id);
    }
    node->deviceType = known->basic.deviceType;
  }
  node->SetState(kNodeQueued);
  node->next = std::move(queue);
  queue = std::move(node);
  ++devicesFound;
}

void ScanPhase::CreateRenegadeDomains() {
  for (NetworkDevices2* node = queue.get(); node != nullptr; node = node->next.get()) {
    if (node->State() != kNodeNeedsRenegadeDomain) continue;
    node->SetState(kNodeRenegadeDomainHandled);
    const std::string name = TextTools::ToLowerAscii(node->DomainName());
    if (name.empty()) continue;
    Log(9, 0, "Creating renegade domain: " + name);
    DomainWorkGroup* domain = FindOrCreateDomain(engine_, name, TextTools::ToLowerAscii(node->description));
    if (domain != nullptr && node->deviceType == kNodeTypeRenegade) {
      domain->flags = (domain->flags | kDwgUserDefined) & ~kDwgDirectoryEnabled;
      domain->SetCustomSuffix(node->renegadeSuffix);
    }
  }
}

int ScanPhase::BuildQueue(int64_t lostSeconds) {
  EngineData& model = engine_.Model();
  // A phase outside a cycle (qvdiag, tests) takes the moment it starts.
  startTime = engine_.StartTime().Value() != 0 ? engine_.StartTime() : DateTime::Now();
  startStamp = engine_.StartTime().Value() != 0 ? engine_.StartStamp() : TimeTag::FromRaw(TimeTag::Pack(startTime));
  model.cycleTimeTag = startStamp.Raw();
  engine_.Settings().SetStartScan(TimeTag::FromRaw(startStamp.Raw()));
  for (DynamicData* device = model.FirstDevice(); device != nullptr; device = device->Next()) {
    device->flags &= ~kDdOutsideCycle;
  }
  creditedSeconds = 0;
  if (model.store.lastScanEngine > 0) {
    creditedSeconds = static_cast<int64_t>((startTime.Value() - model.store.lastScanEngine) * 86400.0) - lostSeconds;
    if (creditedSeconds < 0) creditedSeconds = 0;
  }
  Status(2, 1);
  ignoredNames.clear();
  if (const PortMappings* ignored = model.PortTable(1)) {
    std::vector<std::pair<std::string, std::uint32_t>> names;
    ignored->FillStrings(names);
    for (const auto& [name, number] : names) ignoredNames.insert(TextTools::ToLowerAscii(name));
  }
  Status(2, 2);
  ReadLists();
  Status(2, 160);
  Log(9, 0, "Searching for additional devices");
  QueueKnownDevices(*this, model.store.rediscoverMinutes);
  Status(2, 170);
  QueueLocalMachine();
  Status(2, 200);
  discoveryComplete = false;
  if (model.store.discoveryOptions & kDiscoveryWindowsNetwork) {
    Log(4, 0, "Starting Windows Network Discovery");
    hooks_.manageDiscoveryThreads(*this, true);
  }
  Status(2, 250);
  QueueRangeAddresses(*this);
  Status(2, 270);
  CreateRenegadeDomains();
  for (DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) user->devicesInUse = 0;
  Status(2, 298);
  Log(3, 0, "Devices found during preprocessing: " + std::to_string(devicesFound));
  engine_.Message("Scanning cycle started (" + std::to_string(devicesFound) + ")");
  if (devicesFound > 0) {
    // No worker runs yet that could end the first round's wait: with
    // devices queued, the first pass comes at once.
    std::lock_guard guard(wake_->lock);
    wake_->woken = true;
  }
  return devicesFound;
}

int ScanPhase::ScanDevices(int64_t lostSeconds) {
  BuildQueue(lostSeconds);
  EngineData& model = engine_.Model();
  const bool discovering = (model.store.discoveryOptions & kDiscoveryWindowsNetwork) != 0;

  // The wait loop. Rounds end early when a worker asks or finishes; the
  // progress line still comes every ten 500-ms periods.
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(500);
  auto nextProgress = Clock::now() + 10 * period;
  bool first = true;
  while (!discoveryComplete || devicesDone < devicesFound) {
    int result = 0;
    WaitRound();
    if (discovering) {
      try {
        hooks_.manageDiscoveryThreads(*this, false);
      } catch (const std::exception& error) {
        engine_.Message(std::string("Discovery: ") + typeid(error).name() + " " + error.what());
      } catch (...) {
        engine_.Message("Error during discovery");
        Log(3, 0, "An error occured during Windows network discovery");
      }
    } else {
      discoveryComplete = true;
    }
    if (first) {
      Status(2, 299);
      first = false;
    }
    if (devicesFound > 0) {
      try {
        result = ProcessWorkers(*this);
      } catch (const EngineFatalStop&) {
        // A failed history, usage or audit write ends the cycle as every
        // fatal write does; the worker that met it is not collected again.
        throw;
      } catch (const std::exception& error) {
        engine_.Message(std::string("Processing: ") + typeid(error).name() + " " + error.what());
      } catch (...) {
        result = -99;
        engine_.Message("Error during device processing");
        Log(3, 0, "An error occured during device processing");
      }
      if (result == -100 && discoveryComplete) break;
      if (Clock::now() >= nextProgress) {
        nextProgress = Clock::now() + 10 * period;
        std::string text = std::to_string(devicesDone) + " of " + std::to_string(devicesFound) + " devices scanned";
        if (discoveryThreads > 0) text = "(Preprocessing) " + text;
        Status(3, devicesDone * 100 / devicesFound);
        engine_.Message(text);
      }
    }
  }

  Log(9, 0, "Scanning completed");
  Status(2, 400);
  ignoredNames.clear();
  engine_.Message("Postprocessing");
  Status(2, 500);
  PostprocessDevices();
  Status(2, 600);
  PostprocessUsers();
  Status(2, 700);
  engine_.Message("Processing events");
  Log(4, 0, "Processing events");
  hooks_.processEvents(*this);
  Status(2, 800);
  DomainStatistics();
  Status(2, 900);
  hooks_.updateStatistics(*this, nullptr);
  Status(2, 920);
  model.store.lastScanEngine = startTime.Value();
  model.store.lastScanTimeTag = startStamp.Raw();
  ++model.store.scansPerformed;
  Status(2, 999);
  return 1;
}

void ScanPhase::PostprocessDevices() {
  EngineData& model = engine_.Model();
  for (DynamicData* device = model.FirstDevice(); device != nullptr; device = device->Next()) {
    const bool online = device->IsOnline();
    // (The user's device counter grew when the worker was stored.)
    if (online && answeredThisCycle.count(device->recordId) != 0) SetScanStamp(*device, startStamp);
    // An audit error belongs to a device that answered; one that is offline
    // keeps none.
    if (!online) device->basic.auditError = 0;
    if (online && ScanStampOf(*device) == startStamp) {
      device->secondsOnline += static_cast<uint32_t>(creditedSeconds);
      device->lastSeen = startStamp;
      if (device->basic.watchCode == kWatchOnline) Notify(model, device->recordId, 0);
    } else {
      if (!(startStamp == device->firstSeen)) device->secondsOffline += static_cast<uint32_t>(creditedSeconds);
      device->basic.pingResult |= 0x8000;
      SetScanStamp(*device, startStamp);
      device->basic.openEvents =
          static_cast<uint8_t>(std::min(255, CountOpenEventsOfSource(model, device->recordId)));
      if (!device->IsObsolete() && device->basic.watchCode == kWatchOffline) {
        Notify(model, device->recordId, kEventFlagOfflineNotice);
      }
    }
    if (!device->IsObsolete() && device->basic.auditError != 0) {
      Notify(model, device->recordId, 0, device->basic.auditError);
    }
    if (device->IsObsolete()) {
      device->basic.pingResult |= 0x8000;
      device->basic.openEvents = 0;
    }
  }
}

void ScanPhase::PostprocessUsers() {
  EngineData& model = engine_.Model();
  for (DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) {
    user->basic.openEvents = 0;
    if (user->devicesInUse > 0) {
      if (!(startStamp == user->firstSeen)) user->secondsOnline += static_cast<uint32_t>(creditedSeconds);
      user->lastSeen = startStamp;
      user->basic.pingResult = static_cast<uint16_t>(user->basic.pingResult & 0x7FFF) | 1;
    } else {
      user->secondsOffline += static_cast<uint32_t>(creditedSeconds);
      user->basic.pingResult |= 0x8000;
    }
    if (user->IsObsolete()) user->basic.pingResult |= 0x8000;
  }
}

void ScanPhase::DomainStatistics() {
  EngineData& model = engine_.Model();
  int counter = 801;
  for (DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    engine_.Message("Statistics - " + domain->Name());
    if (hooks_.updateStatistics(*this, domain) < 1) {
      domain->secondsOffline += static_cast<uint32_t>(creditedSeconds);
      continue;
    }
    domain->lastSeen = startStamp;
    domain->secondsOnline += static_cast<uint32_t>(creditedSeconds);
    Status(2, counter++);
    // Synchronisation is on by the domain's option; the directory-enabled
    // flag is what the first answering sync sets, so it cannot gate it.
    const bool syncOn = !domain->IsUserDefined() && (domain->optionsA & kDwgOptionDirectory) != 0;
    // The domain's spread moves each domain's due time by its own random
    // amount, so domains that synchronised together do not stay together.
    const bool due = IsScanDue(domain->syncInterval, domain->spreadMinutes, domain->lastSync.Decode(), startTime);
    if (!domain->IsDeleted() && syncOn && domain->id >= 0 && (due || (domain->flags & kDwgSyncNextCycle) != 0)) {
      Log(4, 0, domain->Name() + ": Directory sync");
      // Only a sync that reached the directory may mark members obsolete: a
      // failed one (-5) leaves the records as they are.
      if (hooks_.syncDirectoryDomain(*this, *domain) > 0) MarkObsoleteMembers(engine_, *domain);
      Log(4, 0, domain->Name() + ": Directory sync completed");
    }
  }
}

}  // namespace qv
