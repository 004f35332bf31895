#include "engine/scan/worker_management.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/text_tools.h"
#include "common/connectors/net_functions.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/model/monitor_login.h"
#include "common/records/audit_records.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "common/records/security_object.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/engine_log.h"
#include "engine/core/engine_model_operations.h"
#include "engine/core/scanning_engine.h"
#include "engine/scan/queue_name_set.h"
#include "engine/scan/scan_domains.h"
#include "engine/scan/scan_phase.h"
#include "engine/scan/worker_results.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/network_devices2.h"
#include "engine/worker/worker_settings.h"

namespace qv {

namespace {

inline constexpr uint32_t kOptionMachineDomainOnly = 1u << 0;
inline constexpr uint32_t kOptionProbeAll = 1u << 17;
inline constexpr uint32_t kDdOutsideCycle = 1u << 28;
inline constexpr uint32_t kMonitorProducedThisCycle = 1u << 29;
inline constexpr uint32_t kDomainOptionMonitors = 1u << 7;

bool IsComputerType(int type) { return (type >= 1 && type <= 9) || (type >= 20 && type <= 28); }

void Log(ScanPhase& phase, int level, const std::string& text, int32_t code = 0) {
  WriteEngineLog(phase.Engine(), level, code, nullptr, false, text);
}

void PushFront(ScanPhase& phase, std::shared_ptr<NetworkDevices2> node) {
  node->next = std::move(phase.queue);
  phase.queue = std::move(node);
}

// The first queued node from the queue's head, as the shared pointer a
// worker co-owns.
std::shared_ptr<NetworkDevices2> FirstQueued(ScanPhase& phase) { return phase.startCursor.FirstQueued(phase.queue); }

// The reason a node is not to be scanned; empty when it is. `apply` off
// leaves the record as it is (the sweep's look-ahead only asks).
std::string SkipReason(ScanPhase& phase, NetworkDevices2& node, bool apply = true) {
  EngineData& model = phase.Engine().Model();
  const EngineDataStore& store = model.store;
  DomainWorkGroup* domain = model.FindDomain(node.DomainId());
  const std::string machineDomainName = TextTools::ToLowerAscii(std::string(store.engineDomain));
  const DomainWorkGroup* machineDomain =
      machineDomainName.empty() ? nullptr : model.FindDomainByName(machineDomainName);
  const bool machineDomainOnly = (store.engineOptions & kOptionMachineDomainOnly) != 0 && machineDomain != nullptr;
  const auto ignored = [&phase](const std::string& name) {
    return phase.ignoredNames.count(TextTools::ToLowerAscii(name)) != 0;
  };

  if (node.recordId == 0) {
    if (domain != nullptr && (domain->flags & (kDwgIgnore | kDwgDeleted)) != 0) return "Ignore domain";
    if (ignored(node.deviceName)) {
      return "The device is being ignored because the host domain name is present in the ignore list";
    }
    if (machineDomainOnly && domain != nullptr && domain->id != machineDomain->id &&
        node.deviceType != kNodeTypeRangeAddress) {
      return "The device is being ignored because the host domain is set to be ignored";
    }
    return {};
  }
  DynamicData* record = model.FindNode(nullptr, node.recordId, false);
  if (record == nullptr) return {};
  if (apply && !node.description.empty() && record->Description().empty()) {
    record->SetDescription(node.description.substr(0, 160));
  }
  std::string reason;
  if (record->basic.openEvents == 0 &&
      ((record->flags & kDdOutsideCycle) != 0 || (domain != nullptr && !DomainDueForScan(*domain, phase.startTime)))) {
    if (apply) record->flags |= kDdOutsideCycle;
    if (domain == nullptr || (domain->flags & kDwgPingWhenNotScanned) == 0) {
      reason = "The domain or device are not to be processed during this scan cycle";
    }
  }
  if (machineDomainOnly) {
    if (machineDomain->id != node.DomainId()) reason = "Device not in local domain";
    return reason;
  }
  if ((record->flags & (kDdIgnore | kDdDeleted)) != 0) return "The device is set to be ignored";
  if (domain != nullptr && (domain->flags & (kDwgIgnore | kDwgDeleted)) != 0) return "The domain is set to be ignored";
  if (ignored(record->Name())) return "The device name is present in the ignore list, and is therefore being ignored";
  if (domain != nullptr && ignored(domain->Name())) {
    return "The domain name is present in the ignore list, and is therefore being ignored";
  }
  return reason;
}

// The worker values of a node: its record's and the settings block's.
WorkerSettings::Values WorkerValues(ScanPhase& phase, const NetworkDevices2& node, const DynamicData* record) {
  ScanningEngine& engine = phase.Engine();
  const EngineData& model = engine.Model();
  const EngineDataStore& store = model.store;
  WorkerSettings::Values values;
  values.discoveryWord = store.discoveryOptions;
  values.optionWord = store.engineOptions;
  values.pingAttempts = IsComputerType(node.deviceType) ? store.pingRetriesComputers : store.pingRetriesNetworkDevices;
  values.pingTimeoutMs = static_cast<int32_t>(store.probeTimeoutMs);
  values.ipv6First = model.PrefersIPv6();
  values.hostVersionCode = engine.EngineVersionCode();
  values.workerTime = static_cast<uint32_t>(engine.Settings().Settings().workerTimeSec);
  values.deviceText = record != nullptr ? record->Name() : node.deviceName;
  return values;
}

// Puts the ping the node's worker will make on the phase's sweep: the same
// target and values, run once over the sweep's stand-ins to find its echo
// requests (see network_sweep.h).
std::shared_ptr<SweepTarget> SweepPing(ScanPhase& phase, const std::shared_ptr<NetworkDevices2>& node) {
  const DynamicData* record =
      node->recordId != 0 ? phase.Engine().Model().FindNode(nullptr, node->recordId, false) : nullptr;
  DynamicData device;
  if (record != nullptr) {
    device = *record;
  } else {
    device.SetDefaults();
  }
  const WorkerSettings::Values values = WorkerValues(phase, *node, record);
  return phase.Sweep().AddPing([node, device, values](IcmpEchoBackend& icmp, NameResolver& resolver) {
    NetFunctions net;
    net.SetBackends(&icmp, &resolver);
    ComputerFinder::Ping(net, ComputerFinder::TargetOf(*node, device, resolver), values);
  });
}

// The sweep's look-ahead: the pings of the queued nodes, in queue order, go
// out ahead of their workers while fewer than kSweptAhead are out. A node
// gets its domain (as the start step would give it; that is the same again
// then) and is left out when the skip rules would pass over it; the rules
// change nothing here and log nothing, the start step decides as before.
void SweepAhead(ScanPhase& phase) {
  if (!phase.Options().sweep) return;
  while (phase.SweptPings() < kSweptAhead) {
    std::shared_ptr<NetworkDevices2> node = phase.sweepCursor.FirstQueued(phase.queue);
    if (node == nullptr) return;
    if (node->deviceType != kNodeTypeRangeAddress) AssignDiscoveredDomain(phase, *node);
    std::shared_ptr<SweepTarget> target;
    if (SkipReason(phase, *node, false).empty()) target = SweepPing(phase, node);
    phase.AddSweptPing(*node, std::move(target));
  }
}

void StartWorker(ScanPhase& phase, const std::shared_ptr<NetworkDevices2>& node) {
  ++phase.workersStarted;
  node->SetState(node->State() + 1);
  auto worker = MakeWorker(phase, node);
  const DateTime now = phase.Options().environment.clock->Now();
  phase.running.push_back(RunningWorker{worker, now});
  worker->Resume();
  Log(phase, 4, node->deviceName + ": Worker thread started - " + now.DateTimeText().value_or(""));
}

// Collects one running worker; answers whether its entry is done with.
bool CollectWorker(ScanPhase& phase, RunningWorker& entry, size_t index) {
  ComputerFinder& worker = *entry.worker;
  if (worker.HasPendingRequest()) AnswerWorkerRequest(phase, worker);
  const int level = worker.GetRunLevel();
  const std::shared_ptr<NetworkDevices2> node = worker.Node();
  if (node == nullptr || worker.Settings() == nullptr) {
    Log(phase, 1, "Critical! Worker thread could not be fetched. The thread will be removed from the queue list!");
    worker.Abandon();
    phase.abandoned.push_back(entry.worker);
    return true;
  }
  WorkerSettings copy;
  copy.CopyFrom(*worker.Settings());
  const std::string name = node->deviceName;
  Log(phase, 9,
      std::to_string(index + 1) + ":" + std::to_string(phase.running.size()) + ": " + name +
          ". Runlevel: " + std::to_string(level));
  if (level == 25 && worker.AuditProgress() > 0) {
    Log(phase, 9, name + ". WMI level: " + std::to_string(worker.AuditProgress()));
  }
  if (!name.empty()) phase.runningText += "[" + name + "]";
  // The audit result is the worker's until it waits at 99 or has ended.
  if (level == 99 || worker.Ended()) IsAliasWorker(phase, *node, worker);

  int resultLevel = 0;
  // Outside this cycle: the skip rules set the bit on the record in this
  // pass (the worker clears its own copy's bit 28, which it reads as "finish
  // once the device answers").
  const DynamicData* known =
      node->recordId != 0 ? phase.Engine().Model().FindNode(nullptr, node->recordId, false) : nullptr;
  const bool outside = known != nullptr && (known->flags & kDdOutsideCycle) != 0;
  if (worker.Aliased() || level != 99 || outside || node->deviceType == kNodeTypeRangeAddress) {
    if (worker.Aliased() || level == 99) {
      Log(phase, 5, name + ": Volatile scan complete");
      resultLevel = level;
    } else if (copy.IsTimedOut(phase.Options().environment.clock->Now())) {
      resultLevel = level == 0 ? 1 : level;
      worker.SetStop(1);
      worker.SetWmiResultCode(-1);
      copy.SetLogText(copy.LogText() + "Postprocess. ");
      const int64_t seconds = copy.RunSeconds(phase.Options().environment.clock->Now());
      WriteEngineLog(phase.Engine(), 2, 10, nullptr, false,
                     name + ": Timeout (Runtime " + std::to_string(seconds) + " seconds). Runlevel: " +
                         std::to_string(level));
      Log(phase, 5, name + ": Non threaded worker postprocess");
      if (copy.Updated()) {
        copy.ChangeDevice([](DynamicData& device) { device.basic.auditError = 15; });
      } else {
        Log(phase, 9, name + ": Thread terminated before valid data could be gathered");
      }
    } else {
      return false;  // still running
    }
  } else {
    Log(phase, 5, name + ": Scan complete (" + std::to_string(level) + ")");
    if (node->HasFlag(kNodeSnmpFailed)) Log(phase, 5, name + ": -> SNMP scan failure");
    if (node->HasFlag(kNodeAuditFailed)) Log(phase, 5, name + ": -> WMI scan failure");
    resultLevel = level;
    SettleFinishedWorker(phase, worker, copy);
  }

  ++phase.devicesDone;
  if (name.empty()) {
    Log(phase, 3, "Abnormal condition: Device name not set. Ignoring worker thread");
  } else if (node->deviceType == kNodeTypeRangeAddress) {
    Log(phase, 9, "Volatile device. Nothing to postprocess");
  } else if (worker.Aliased()) {
    Log(phase, 9, "Device (" + name + ") is an alias and is ignored.");
  } else if (outside) {
    Log(phase, 9, "Skip processing");
    resultLevel = 99;
  } else {
    StoreWorkerResults(phase, worker, copy, resultLevel);
  }

  if (!name.empty() && resultLevel == 99) {
    Log(phase, 9, name + ": Delete normally");
    node->SetState(kNodeDone);
    worker.Release();
    Log(phase, 9, "Deleted");
    ++phase.Engine().Model().store.devicesScanned;
  } else {
    Log(phase, 9, "Worker thread aborted");
    node->SetState(kNodeDone);
    worker.Abandon();
    ++phase.workersAbandoned;
    phase.abandoned.push_back(entry.worker);
  }
  return true;
}

}  // namespace

std::shared_ptr<ComputerFinder> MakeWorker(ScanPhase& phase, const std::shared_ptr<NetworkDevices2>& node) {
  EngineData& model = phase.Engine().Model();
  DynamicData* record = node->recordId != 0 ? model.FindNode(nullptr, node->recordId, false) : nullptr;
  const DomainWorkGroup* domain = model.FindDomain(node->DomainId());
  auto settings = std::make_shared<WorkerSettings>();
  settings->SetDevice(record);
  settings->SetDomain(domain);
  const WorkerSettings::Values values = WorkerValues(phase, *node, record);
  settings->SetValues(values);
  const DateTime now = phase.Options().environment.clock->Now();
  settings->SetStartTime(now);
  settings->SetDeadline(DateTime(now.Value() + WorkerTimeoutSeconds(values.workerTime) / 86400.0));
  WorkerEnvironment environment = phase.Options().environment;
  if (std::shared_ptr<SweepTarget> swept = phase.TakeSweptPing(*node)) {
    // The worker resolves and pings over the sweep's recorded answers.
    environment.icmp = swept.get();
    environment.resolver = swept.get();
    environment.holds = std::move(swept);
  }
  auto worker = ComputerFinder::Create(node, phase.startStamp, settings, std::move(environment));
  if (record != nullptr && (record->optionsA & kDdOptionMonitors) != 0) {
    CollectWorkerMonitors(phase, *node, record, domain);
  }
  return worker;
}

int WorkerTimeoutSeconds(int workerTimeSec) {
  if (workerTimeSec < 60) return 59;
  return (workerTimeSec / 60) * 60 + workerTimeSec % 60;
}

void QueueKnownDevices(ScanPhase& phase, int rediscoverMinutes) {
  EngineData& model = phase.Engine().Model();
  const bool probeAll = (model.store.engineOptions & kOptionProbeAll) != 0;
  QueueNameSet queued;
  for (DynamicData* device = model.FirstDevice(); device != nullptr; device = device->Next()) {
    if (device->flags & kDdDeleted) continue;
    bool queue = device->IsOnline();
    if (!queue && !device->IsObsolete() && (probeAll || (device->flags & kDdAlwaysScan) != 0)) queue = true;
    if (!queue && rediscoverMinutes > 0) {
      queue = FormatTools::MinutesBetween(phase.startTime, device->lastSeen.Decode()) <= rediscoverMinutes;
    }
    if (!queue) continue;
    const std::string name = device->Name();
    if (queued.Contains(phase.queue, name)) continue;
    WriteEngineLog(phase.Engine(), 6, 0, nullptr, false, "Added to scanning queue: '" + name + "'");
    ++phase.devicesFound;
    PushFront(phase, NetworkDevices2::OfRecord(*device));
  }
}

int QueueRangeAddresses(ScanPhase& phase) {
  EngineData& model = phase.Engine().Model();
  for (MonitorObject* monitor = model.FirstMonitor(); monitor != nullptr; monitor = monitor->Next()) {
    if (monitor->Kind() != kMonitorKindIpRange || !monitor->AppliesToDeviceType(false, kNodeTypeRangeAddress)) continue;
    const MonitorPortSetup& range = monitor->Image().ports;
    const std::string monitorName(monitor->Image().name, strnlen(monitor->Image().name, sizeof monitor->Image().name));
    if (range.lastAddress < range.firstAddress) {
      Log(phase, 3, monitorName + ": IP range " + FormatIPv4OrNA(range.firstAddress) + " - " +
                        FormatIPv4OrNA(range.lastAddress) + " is reversed and queues nothing");
      continue;
    }
    const uint64_t count = uint64_t{range.lastAddress} - range.firstAddress + 1;
    if (count > kMaxRangeAddresses) {
      Log(phase, 3, monitorName + ": IP range of " + std::to_string(count) + " addresses; the first " +
                        std::to_string(kMaxRangeAddresses) + " are scanned");
    }
    for (const RangeAddress& entry : RangeAddresses(range)) {
      if (entry.excluded) continue;
      const uint32_t address = entry.address;
      auto node = std::make_shared<NetworkDevices2>(kNodeTypeRangeAddress, FormatIPv4OrNA(address), 0,
                                                    kDefaultDeviceDomainId);
      node->SetIPv4(address);
      auto copy = std::make_unique<MonitorObject>();
      copy->Image() = monitor->Image();
      node->monitors.push_back(std::move(copy));
      PushFront(phase, std::move(node));
      ++phase.devicesFound;
      monitor->Image().options |= kMonitorProducedThisCycle;
      ++phase.monitorChecks;
    }
  }
  return 1;
}

namespace {

// The start step: the look-ahead's pings, then workers for the first queued
// nodes while the running workers and discovery threads stay under the
// limit; a node the skip rules pass over lets the next one go.
void StartQueuedWorkers(ScanPhase& phase, int limit) {
  SweepAhead(phase);
  while (static_cast<int>(phase.running.size()) + phase.discoveryThreads < limit) {
    std::shared_ptr<NetworkDevices2> node = FirstQueued(phase);
    if (node == nullptr) break;
    if (node->deviceType != kNodeTypeRangeAddress) AssignDiscoveredDomain(phase, *node);
    const std::string reason = SkipReason(phase, *node);
    if (!reason.empty()) {
      phase.TakeSweptPing(*node);  // its answers go unused
      node->SetState(kNodeDone);
      ++phase.devicesDone;
      Log(phase, 4, node->deviceName + ": Are not to be scanned [" + reason + "]");
      continue;
    }
    StartWorker(phase, node);
  }
}

}  // namespace

int ProcessWorkers(ScanPhase& phase) {
  if (FirstQueued(phase) == nullptr && phase.running.empty()) return -100;
  const int limit = std::max<int>(1, static_cast<int32_t>(phase.Engine().Model().store.workerThreadLimit));
  StartQueuedWorkers(phase, limit);
  // The collect step.
  phase.runningText.clear();
  for (size_t i = 0; i < phase.running.size(); ++i) {
    RunningWorker& entry = phase.running[i];
    if (entry.worker == nullptr) continue;
    bool done = false;
    try {
      done = CollectWorker(phase, entry, i);
    } catch (const EngineFatalStop&) {
      throw;
    } catch (...) {
      Log(phase, 1, "Error: Worker thread processing failure!");
      done = true;
    }
    if (done) entry.worker = nullptr;
  }
  if (!phase.runningText.empty()) Log(phase, 9, phase.runningText);
  const size_t before = phase.running.size();
  std::erase_if(phase.running, [](const RunningWorker& entry) { return entry.worker == nullptr; });
  // The slots this collect step freed go to the next queued nodes now. A
  // worker released at level 99 waits without a thread, so nothing would
  // end the next round's wait on its behalf: a freed slot would stay empty
  // until another worker asked or finished, or the round ran out.
  if (phase.running.size() < before) StartQueuedWorkers(phase, limit);
  return 1;
}

void AnswerWorkerRequest(ScanPhase& phase, ComputerFinder& worker) {
  EngineData& model = phase.Engine().Model();
  const std::string text = worker.RequestText();
  const int32_t id = worker.RequestId();
  switch (worker.PendingRequest()) {
    case WorkerRequest::kUserByName: {
      // The user of the domain the worker names (any domain without one).
      const uint16_t domainId = id != 0 ? static_cast<uint16_t>(id) : kAnyDomainId;
      worker.AnswerUser(model.FindNodeByName(model.FirstUser(), text, domainId, true));
      break;
    }
    case WorkerRequest::kDeviceByName:
      worker.AnswerDevice(model.FindNodeByName(nullptr, text, kAnyDomainId, false));
      break;
    case WorkerRequest::kDomain: {
      DomainWorkGroup* domain = id != 0 ? model.FindDomain(static_cast<int16_t>(id))
                                        : model.FindDomainByName(TextTools::ToLowerAscii(text));
      if (domain == nullptr && worker.Node() != nullptr) {
        Log(phase, 9, "Creating domain, by domainrequest: " + worker.Node()->deviceName + ": Domain: " + text);
        domain = FindOrCreateDomain(phase.Engine(), text, "");
      } else if (domain == nullptr) {
        Log(phase, 9, "Domainrequest: Not found: " + text);
      }
      worker.AnswerDomain(domain);
      break;
    }
    case WorkerRequest::kAuditDue: {
      const DynamicData* record =
          worker.Node() != nullptr ? model.FindNode(nullptr, worker.Node()->recordId, false) : nullptr;
      worker.AnswerAuditDue(record != nullptr && IsScanDue(record->auditInterval, record->auditSpread,
                                                           record->lastAudit.Decode(), phase.startTime));
      break;
    }
    case WorkerRequest::kLoginName: {
      // Only an SNMP monitor's walk asks: the community of its login.
      const MonitorLogin login = ResolveMonitorLogin(model, kMonitorKindSnmp, static_cast<uint32_t>(id));
      const std::string name = Utf16ToUtf8(login.user);
      worker.AnswerLoginName(login.loginId != 0 ? &name : nullptr);
      break;
    }
    case WorkerRequest::kCredentials: {
      if (worker.RequestPurpose() == kLoginKindMonitor) {
        // A monitor's check: the rule the console's monitor test uses too.
        const int kind = worker.RequestUse() == LoginUse::kSnmp ? kMonitorKindSnmp : kMonitorKindWmi;
        const MonitorLogin login = ResolveMonitorLogin(model, kind, static_cast<uint32_t>(id));
        worker.AnswerCredentials(login.loginId != 0 ? kLoginKindMonitor : -1, &login.user, &login.password);
        break;
      }
      std::u16string user;
      std::u16string password;
      const bool snmp = worker.RequestUse() == LoginUse::kSnmp;
      const int result = model.ResolveSecurityObject(id, worker.RequestPurpose(), false, snmp, !snmp, &password, &user,
                                                     worker.RequestRecord());
      worker.AnswerCredentials(result, &user, &password);
      break;
    }
    case WorkerRequest::kNone:
      worker.Resume();
      break;
  }
}

void CollectWorkerMonitors(ScanPhase& phase, NetworkDevices2& node, const DynamicData* record,
                           const DomainWorkGroup* domain) {
  if (node.deviceType == kNodeTypeVolatile || record == nullptr) return;
  const bool online = record->IsOnline();
  if (!online && record->IsObsolete()) return;
  EngineData& model = phase.Engine().Model();
  const bool inherited = domain != nullptr && (domain->optionsA & kDomainOptionMonitors) != 0 &&
                         (record->flags & kDdInheritMonitors) != 0;
  std::vector<MonitorResponseItem> items;
  CollectNodeMonitors(model, *record, true, items, inherited);
  node.monitors.clear();
  for (const MonitorResponseItem& item : items) {
    const MonitorObject* monitor = model.FindMonitor(static_cast<int16_t>(item.id), false, false, false);
    if (monitor == nullptr || !monitor->AppliesToDeviceType(!online, record->basic.deviceType)) continue;
    auto copy = std::make_unique<MonitorObject>();
    copy->Image() = monitor->Image();
    node.monitors.push_back(std::move(copy));
  }
}

bool IsAliasWorker(ScanPhase&, NetworkDevices2& node, ComputerFinder& worker) {
  if (node.IPv4Text() == node.deviceName || node.IPv4() == 0) return false;
  const auto& audit = worker.AuditRecord();
  if (audit == nullptr || audit->record.result == nullptr || audit->record.result->computerName == nullptr) {
    return false;
  }
  const std::string reported = audit->record.result->computerName;
  if (reported.empty() || TextTools::ToLowerAscii(reported) == TextTools::ToLowerAscii(node.deviceName)) return false;
  worker.SetAlias(true);
  worker.SetStop(1);
  node.SetState(kNodeDone);
  return true;
}

}  // namespace qv
