// ComputerFinder's monitors: TCP port lists, SNMP walks, WMI queries and the
// disk and memory thresholds of the audit result, each turned into events on
// the node.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/base/wmi_namespace.h"
#include "common/connectors/snmp_connector.h"
#include "common/connectors/tcp_probe.h"
#include "common/connectors/wmi_failure_reason.h"
#include "common/model/monitor_login.h"
#include "common/presentation/query_evaluation.h"
#include "common/records/audit_records.h"
#include "common/records/wmi_object_text.h"
#include "engine/worker/computer_finder.h"

namespace qv {
namespace {

constexpr uint32_t kWarningBits = (1u << 1) | (1u << 3) | (1u << 17) | (1u << 19);
constexpr uint32_t kOwnershipCallBit = 1u << 5;
constexpr int64_t kMinimumProbeMs = 10;

}  // namespace

void ComputerFinder::AddEvent(std::unique_ptr<EventObject> event, const MonitorObject& monitor) {
  if (event == nullptr) return;
  event->SetFlag(kEventFlagAddOccurrences, monitor.HasOption(kMonitorRaiseSeverity));
  if (event->HasFlag(kEventFlagNotification)) ++notificationEvents_;
  node_->AppendEvent(*event);
  log_ += "Event. ";
}

bool ComputerFinder::ProbePort(uint16_t port, int timeoutMs) {
  portConnected_ = 0;
  InetAddress address;
  if (const uint32_t ipv4 = node_->IPv4(); ipv4 != 0) {
    address = InetAddress::V4(htonl(ipv4));
  } else {
    std::vector<InetAddress> found;
    if (env_.Resolver().Resolve(node_->deviceName, found) != 0 || found.empty()) {
      log_ += "Port monitor setup error: " + node_->deviceName + " does not resolve\r\n";
      return false;
    }
    address = found.front();
  }
  portConnected_ = TcpProbe(address, port, timeoutMs) ? 1 : 0;
  return portConnected_ != 0;
}

void ComputerFinder::RunPortMonitor(MonitorObject& monitor, std::unique_ptr<EventObject>& event, bool& outOfTime) {
  const MonitorPortSetup& setup = monitor.Image().ports;
  const uint32_t recordId = settings_->Before().recordId;
  const int probeLimit = std::max(1, settings_->GetValues().pingTimeoutMs);
  // The list's budget is the time the worker's deadline grows for the
  // monitor; one silent port waits at most the probe time-out and never past
  // the budget, so a filtered port cannot eat the worker's whole time.
  const auto budgetEnd = env_.clock->Steady() + env_.portListBudget;
  for (int slot = 0; slot < kMonitorPortSlots; ++slot) {
    if ((setup.portOptions[slot] & 1) == 0) break;
    if (Stopped()) {
      event.reset();
      return;
    }
    // A probe needs a few milliseconds: less than that is a spent budget
    // (a probe cut to the budget's end returns just before it).
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(budgetEnd - env_.clock->Steady());
    if (left.count() < kMinimumProbeMs) {
      outOfTime = true;
      break;
    }
    const uint16_t port = setup.ports[slot];
    log_ += "Port: " + std::to_string(port) + ". ";
    const int timeout = static_cast<int>(std::min<int64_t>(probeLimit, left.count()));
    if (!ProbePort(port, timeout)) {
      if (event == nullptr) event = std::make_unique<EventObject>(monitor.Id(), recordId, false, monitor.Kind());
      event->AppendValue(port);
    }
  }
  if (monitor.Kind() == kMonitorKindIpRange && event != nullptr) {
    event->AppendValue(static_cast<int32_t>(node_->IPv4()));
  }
}

void ComputerFinder::RunMonitor(MonitorObject& monitor) {
  if (monitor.HasOption(kMonitorPaused)) return;
  monitorStart_ = env_.clock->Now();
  const int kind = monitor.Kind();
  const uint32_t recordId = settings_->Before().recordId;
  std::unique_ptr<EventObject> event;
  bool outOfTime = false;
  if (kind == kMonitorKindPort || (kind == kMonitorKindIpRange && node_->deviceType == kNodeTypeRangeAddress)) {
    RunPortMonitor(monitor, event, outOfTime);
    if (Stopped() && event == nullptr && !outOfTime) return;
  } else if (kind == kMonitorKindSnmp || kind == kMonitorKindWmi) {
    queryLines_.clear();
    if (kind == kMonitorKindSnmp) {
      RunSnmpWalk(monitor);
    } else {
      RunWmiQuery(monitor);
    }
    if (Stopped()) return;
    event = EvaluateQueryResult(&monitor, &queryLines_, recordId);
  } else if (kind == kMonitorKindDiskMemory) {
    RunDiskMemoryMonitor(monitor);
  }
  if (outOfTime) {
    if (event == nullptr) event = std::make_unique<EventObject>(monitor.Id(), recordId, false, monitor.Kind());
    event->SetFlag(kEventFlagCondition, true);
  }
  AddEvent(std::move(event), monitor);
  monitorEnd_ = env_.clock->Now();
}

void ComputerFinder::RunDiskMemoryMonitor(const MonitorObject& monitor) {
  const PK_WMI_Common* result = AuditResult();
  if (result == nullptr || audit_->record.switches[kAuditSwitchBase] == 0) return;
  const MonitorDiskMemorySetup& setup = monitor.Image().diskMemory;
  uint32_t conditions = 0;
  if ((setup.memorySetup & kCheckEnabled) != 0) {
    const int64_t size = result->physicalMemoryMB;
    if (size <= 0) {
      conditions |= 1u << 31;
    } else {
      const int64_t free = result->freePhysicalMemoryMB;
      if ((setup.memorySetup & kCheckAbsolute) != 0) {
        if (free < setup.memoryNotifyMb) conditions |= 1u << 16;
        if (free < setup.memoryEventMb) conditions |= 1u << 17;
      }
      if ((setup.memorySetup & kCheckRelative) != 0) {
        const double percent = FormatTools::Percent(static_cast<double>(free), static_cast<double>(size));
        if ((setup.memoryRelative & 0xFFFF) > percent) conditions |= 1u << 18;
        if ((setup.memoryRelative >> 16) > percent) conditions |= 1u << 19;
      }
    }
  }
  // The per-drive flag is bit 0 of the disk options word.
  if ((setup.diskOptions & 1) != 0) {
    for (const PK_WMI_LogicalDisks* disk = result->logicalDisks; disk != nullptr; disk = disk->next) {
      if (disk->driveType != 3) continue;
      CheckDiskOrMemory(conditions, monitor, disk->caption == nullptr ? "" : disk->caption, disk->freeSpace,
                        disk->size);
      conditions = 0;  // the memory conditions go with the first drive only
    }
  } else {
    CheckDiskOrMemory(conditions, monitor, "", result->totalFreeSpaceMB, result->totalSizeMB);
  }
}

uint32_t ComputerFinder::CheckDiskOrMemory(uint32_t conditions, const MonitorObject& monitor,
                                           const std::string& driveName, int64_t freeMb, int64_t sizeMb) {
  const MonitorDiskMemorySetup& setup = monitor.Image().diskMemory;
  if ((setup.diskSetup & kCheckEnabled) != 0) {
    if (sizeMb == 0) {
      conditions |= 1u << 15;
    } else {
      const int64_t freeGb = freeMb / 1024;
      if ((setup.diskSetup & kCheckAbsolute) != 0) {
        if (freeGb < setup.diskNotifyGb) conditions |= 1u << 0;
        if (freeGb < setup.diskEventGb) conditions |= 1u << 1;
      }
      if ((setup.diskSetup & kCheckRelative) != 0) {
        const double percent = FormatTools::Percent(static_cast<double>(freeMb), static_cast<double>(sizeMb));
        if ((setup.diskRelative & 0xFFFF) > percent) conditions |= 1u << 2;
        if ((setup.diskRelative >> 16) > percent) conditions |= 1u << 3;
      }
    }
  }
  if (conditions == 0) return 0;
  auto event = std::make_unique<EventObject>(monitor.Id(), settings_->Before().recordId, false, monitor.Kind());
  const PK_WMI_Common* result = AuditResult();
  event->SetData({static_cast<int32_t>(conditions), static_cast<int32_t>(freeMb), static_cast<int32_t>(sizeMb),
                  result != nullptr ? static_cast<int32_t>(result->freePhysicalMemoryMB) : 0,
                  result != nullptr ? static_cast<int32_t>(result->physicalMemoryMB) : 0});
  if ((conditions & kWarningBits) == 0) {
    event->SetFlag(kEventFlagNotification, true);
    event->SetFlag(kEventFlagNotificationKind, true);
  }
  if (!driveName.empty()) event->SetText(driveName);
  AddEvent(std::move(event), monitor);
  return conditions;
}

int ComputerFinder::RunSnmpWalk(const MonitorObject& monitor) {
  // The community of the monitor's login (monitor_login.h), asked of the
  // service thread only when the monitor names one.
  std::string community = Utf16ToUtf8(UnnamedMonitorLogin(kMonitorKindSnmp).user);
  if (monitor.Image().loginId != 0 && RequestLoginName(static_cast<int32_t>(monitor.Image().loginId))) {
    std::lock_guard guard(pauseLock_);
    community = requestText_;
  }
  std::string agent = node_->IPv4Text();
  if (env_.snmpPort != SNMPConnector::kDefaultPort) agent += ":" + std::to_string(env_.snmpPort);
  // A read that brings no value leaves the reason as an error line: the
  // event then says what went wrong, as the monitor's Test does.
  SNMPConnector connector;
  if (connector.Open(agent, community, 1000, 3) <= 0) {
    queryLines_.push_back(SnmpFailureLine(connector.ErrorText(), monitor.Location()));
    return -1;
  }
  const size_t before = queryLines_.size();
  const int walked = connector.WalkToList(monitor.Location(), queryLines_);
  if (walked < 0 || queryLines_.size() == before) {
    queryLines_.push_back(SnmpFailureLine(connector.ErrorText(), monitor.Location()));
  }
  connector.Close();
  return walked < 0 ? -2 : 1;
}

int ComputerFinder::RunWmiQuery(const MonitorObject& monitor) {
  if (wmi_ == nullptr) {
    auto record = std::make_shared<WorkerWmiRecord>();
    if (!record->Bind(env_.library)) return -1;
    record->record.osVersion = static_cast<uint16_t>(settings_->GetValues().hostVersionCode & 0xFFFF);
    wmi_ = record;
  }
  std::u16string space = Utf8ToUtf16(WmiNamespacePath(Target(), monitor.Location()));
  if (space.size() > 1023) space.resize(1023);
  wmi_->namespacePath = space;
  std::u16string query = Utf8ToUtf16(monitor.QueryText());
  if (query.size() > 255) query.resize(255);
  wmi_->query = query;
  wmi_->user.clear();
  wmi_->password.clear();
  if (monitor.Image().loginId != 0) {
    const DynamicData image = settings_->Device();
    RequestCredentials(static_cast<int32_t>(monitor.Image().loginId), 10, LoginUse::kWmi, &wmi_->user,
                       &wmi_->password, &image, nullptr);
  }
  const uint32_t ownership = wmi_->record.ownership;
  wmi_->record.ownership &= ~kOwnershipCallBit;
  const int answered = wmi_->Query();
  wmi_->record.ownership = (wmi_->record.ownership & ~kOwnershipCallBit) | (ownership & kOwnershipCallBit);
  // A query the provider refuses (or a machine it cannot reach) leaves the
  // provider's reason as an error line, as an SNMP read that brings no value
  // does: the event then says why, not only that the query failed.
  if (answered < 0) {
    queryLines_.push_back(WmiFailureLine(Utf16ToUtf8(WideTextView(wmi_->record.log)), answered));
    return -2;
  }
  const std::vector<std::string> objects = wmi_->ResultTexts();
  const std::string queryText = monitor.QueryText();
  for (const std::string& text : objects) FormatWmiObjectLine(queryText, text, queryLines_);
  return objects.empty() ? -2 : static_cast<int>(objects.size());
}

}  // namespace qv
