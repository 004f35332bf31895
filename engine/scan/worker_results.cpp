#include "engine/scan/worker_results.h"

#include <cstring>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/audit_records.h"
#include "common/records/description_head.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/record_flags.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"
#include "engine/database/audit_saving.h"
#include "engine/scan/scan_domains.h"
#include "engine/scan/scan_phase.h"
#include "engine/scan/scan_users.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/network_devices2.h"
#include "engine/worker/worker_settings.h"

namespace qv {

namespace {

inline constexpr int32_t kBasicHistoryFailure = -2041;
inline constexpr int32_t kExtendedHistoryFailure = -2042;
inline constexpr uint32_t kDdAutomaticDescription = 1u << 1;
inline constexpr uint32_t kDdUserDetailsNotice = 1u << 8;
inline constexpr uint32_t kDdCpuLoadChanges = 1u << 11;
inline constexpr uint32_t kDdKeepOwnDomain = 1u << 21;
inline constexpr uint32_t kEventFlagNewRecord = 1u << 9;
inline constexpr uint32_t kEventFlagUserDetails = 1u << 10;

bool IsServerType(int type) { return (type >= 3 && type <= 9) || (type >= 20 && type <= 28); }

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void Log(ScanPhase& phase, int level, const std::string& text, int32_t code = 0) {
  WriteEngineLog(phase.Engine(), level, code, nullptr, false, text);
}

std::string Utf8(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// The worker's audit result once it has finished with it; null without one.
const PK_WMI_Common* ResultOf(const ComputerFinder& worker) {
  const auto& audit = worker.AuditRecord();
  return audit != nullptr ? audit->record.result : nullptr;
}

void SetRecordId(WorkerSettings& copy, uint32_t id) {
  copy.ChangeDevice([id](DynamicData& device) {
    device.recordId = id;
    device.basic.recordId = id;
  });
}

void SettleUser(ScanPhase& phase, ComputerFinder& worker, WorkerSettings& copy, const std::string& name) {
  EngineData& model = phase.Engine().Model();
  const std::string text = worker.UserName();
  if (copy.Device().basic.loggedOnUserId != 0 || text.empty()) return;
  const size_t slash = text.rfind('\\');
  const std::string userName = (slash == std::string::npos ? text : text.substr(slash + 1)).substr(0, 128);
  std::string domainPart = slash == std::string::npos ? std::string() : text.substr(0, slash);
  domainPart = domainPart.substr(0, domainPart.find('.'));

  const DomainWorkGroup* domain = nullptr;
  bool matched = false;
  copy.ChangeDomain([&](DomainWorkGroup& image) { matched = image.id != 0 && image.MatchAndLearnName(domainPart) == 1; });
  if (matched) {
    domain = model.FindDomain(copy.Domain().id);
  } else if (TextTools::ToLowerAscii(domainPart) != TextTools::ToLowerAscii(name)) {
    domain = model.FindDomainByName(TextTools::ToLowerAscii(domainPart));
  } else {
    domain = model.FindDomain(kDefaultUserDomainId);
  }
  const int16_t domainId = domain != nullptr ? domain->id : kDefaultUserDomainId;
  DynamicData* user = model.FindNodeByName(model.FirstUser(), userName, static_cast<uint16_t>(domainId), true);
  uint32_t id = user != nullptr ? user->recordId : 0;
  if (user == nullptr) {
    id = CreateUserFromScan(phase.Engine(), domain != nullptr ? domain->Name() : Trim(domainPart), userName);
    user = id != 0 ? model.FindNode(nullptr, id, true) : nullptr;
  }
  if (id == 0) {
    Log(phase, 5, name + ": User not created");
  } else if (user != nullptr) {
    Log(phase, 5, name + ": User '" + userName + "'");
  } else {
    Log(phase, 5, name + ": User not found");
  }
  copy.ChangeDevice([id](DynamicData& device) { device.basic.loggedOnUserId = id; });
}

}  // namespace

void SettleFinishedWorker(ScanPhase& phase, ComputerFinder& worker, WorkerSettings& copy) {
  ScanningEngine& engine = phase.Engine();
  EngineData& model = engine.Model();
  NetworkDevices2& node = *worker.Node();
  const std::string name = node.deviceName;

  DomainWorkGroup* domain = copy.Domain().id != 0 ? model.FindDomain(copy.Domain().id) : nullptr;
  if (domain == nullptr) {
    Log(phase, 9, name + ": Domain not found. Finding...");
    const std::string text = worker.DomainNameFound();
    if (!text.empty()) {
      domain = model.FindDomainByName(TextTools::ToLowerAscii(text));
      if (domain == nullptr) domain = FindOrCreateDomain(engine, text, "");
    }
    if (domain == nullptr) domain = model.FindDomain(kDefaultDeviceDomainId);
  }
  if (domain != nullptr) {
    copy.SetDomain(domain);
    Log(phase, 9, name + ": Domain: " + domain->Name());
    ++domain->scanCount;
  }
  phase.monitorChecks = static_cast<uint16_t>(phase.monitorChecks + worker.MonitorsRun());

  SettleUser(phase, worker, copy, name);
  if (copy.Device().recordId == 0) {
    CreateDeviceFromScan(engine, node, copy, worker.SystemName(), worker.SystemDescription(), false);
  }

  const DynamicData image = copy.Device();
  DynamicData* record = image.recordId != 0 ? model.FindNode(nullptr, image.recordId, false) : nullptr;
  if (record == nullptr) return;
  const PK_WMI_Common* result = ResultOf(worker);
  const bool automatic = (image.flags & kDdAutomaticDescription) != 0;
  if (automatic && node.HasFlag(kNodeSnmpAnswered) && !image.Description().empty()) {
    record->SetDescription(image.Description().substr(0, 160));
  }
  if (automatic && result != nullptr && result->osDescription != nullptr && result->osDescription[0] != '\0') {
    record->SetDescription(result->osDescription);
  }
  const uint32_t userId = image.basic.loggedOnUserId & 0x7FFFFFFF;
  DynamicData* user = userId != 0 ? model.FindNode(nullptr, userId, true) : nullptr;
  if (user == nullptr) return;
  if (result != nullptr && result->accountFullName != nullptr) {
    if (image.flags & kDdUserDetailsNotice) {
      auto event = std::make_unique<EventObject>(0, image.recordId, false, kEventKindNotification);
      event->SetFlags(event->Flags() | kEventFlagUserDetails);
      model.Events().push_back(std::move(event));
    }
    user->SetDescription(Utf8(result->accountFullName));
    if (user->Description().empty() && result->accountDescription != nullptr) {
      user->SetDescription(Utf8(result->accountDescription));
    }
    user->flags |= 1u << 4;
    user->flags = (user->flags & ~(7u << 5)) | (result->passwordChangeable ? 1u << 5 : 0) |
                  (result->passwordExpires ? 1u << 6 : 0) | (result->passwordRequired ? 1u << 7 : 0);
  }
  if (user->devicesInUse == 0) ++phase.usersSeen;
  ++user->devicesInUse;
  AddUserUsage(engine, *user, image.recordId);
}

void StoreWorkerResults(ScanPhase& phase, ComputerFinder& worker, WorkerSettings& copy, int resultLevel) {
  ScanningEngine& engine = phase.Engine();
  EngineData& model = engine.Model();
  NetworkDevices2& node = *worker.Node();
  const std::string name = node.deviceName;
  Log(phase, 6, name + ": Thread log [" + copy.LogText() + "]");

  DynamicData image = copy.Device();
  DynamicData* record = image.recordId != 0 ? model.FindNode(nullptr, image.recordId, false) : nullptr;
  DomainWorkGroup* domain = record != nullptr ? model.FindDomain(static_cast<int16_t>(record->basic.domainId)) : nullptr;
  bool basicChanged = copy.BasicChanges() > 0;
  bool extendedChanged = copy.IdentityChanges() > 0;

  // History: an offline device that stays offline writes none.
  if (record != nullptr) {
    if ((record->basic.openEvents == 0 || record->basic.openEvents == image.basic.openEvents) &&
        (record->basic.auditError == 0 || record->basic.auditError == image.basic.auditError) && !record->IsOnline() &&
        !image.IsOnline()) {
      basicChanged = extendedChanged = false;
    }
    if (record->IsOnline() && copy.Updated() && (basicChanged || extendedChanged)) {
      Log(phase, 9, "Inserting history record");
    }
    const int32_t table = engine.Tables()[YDB_Status::kTrackingTable];
    if (basicChanged) {
      Log(phase, 9, name + ": Basic");
      const uint32_t userId = record->basic.loggedOnUserId & 0x7FFFFFFF;
      DynamicData* user = userId != 0 ? model.FindNode(nullptr, userId, true) : nullptr;
      if (userId != 0) {
        Log(phase, 9, user != nullptr ? name + ": User detected - " + user->Name()
                                      : name + ": Lost user (could be due to a deleted user)");
      }
      Log(phase, 9, name + ": Saving basic tracking information");
      if (user != nullptr) record->basic.userTrackingLocator = user->basic.userTrackingLocator;
      SetScanStamp(*record, phase.startStamp);
      DynamicDataBasic part = record->basic;
      const int64_t locator = engine.Database().InsertRecord(static_cast<uint32_t>(table), &part, sizeof part);
      if (locator < 0) {
        WriteEngineLog(engine, 0, kBasicHistoryFailure, record, false,
                       "STOP: Database write failure (" + std::to_string(locator) + ")");
        return;
      }
      if (user != nullptr) {
        user->basic.userTrackingLocator = static_cast<uint64_t>(locator);
        ++user->trackingCount;
      }
      image.basic.trackingLocator = static_cast<uint64_t>(locator);
      ++record->trackingCount;
      if (domain != nullptr) ++domain->recordCount;
      ++model.store.trackingRecordCount;
    }
    if (extendedChanged) {
      Log(phase, 9, name + ": Extended");
      DynamicDataPlus part = record->plus;
      const int64_t locator = engine.Database().InsertRecord(static_cast<uint32_t>(table), &part, sizeof part);
      if (locator < 0) {
        WriteEngineLog(engine, 0, kExtendedHistoryFailure, record, false,
                       "STOP: Database write failure (" + std::to_string(locator) + ")");
        return;
      }
      image.plus.trackingLocator = static_cast<uint64_t>(locator);
      ++record->trackingCount;
      if (domain != nullptr) ++domain->recordCount;
      ++model.store.trackingRecordCount;
    }
  }

  // The audit of a worker that finished with one.
  if (record != nullptr && resultLevel == 99 && node.HasFlag(kNodeAuditDone) && worker.AuditSent()) {
    Log(phase, 9, name + ": audit");
    const auto& audit = worker.AuditRecord();
    uint16_t code = 0;
    for (int n = 0; n <= 8; ++n) {
      if (audit->record.switches[n] != 0) code |= static_cast<uint16_t>(1u << n);
    }
    SaveAuditInformation(engine, code, audit->record.result, record, domain, image, &phase.auditMaxima);
  }

  if (node.recordId == 0 && image.recordId == 0 && node.deviceType != kNodeTypeRangeAddress) {
    Log(phase, 5, name + ": Post process creation");
    const int64_t id = CreateDeviceFromScan(engine, node, copy, worker.SystemName(), worker.SystemDescription(), true);
    if (id > 0) image = copy.Device();
  }

  Log(phase, 9, name + ": Clean up");
  if (image.recordId != 0 && record == nullptr) record = model.FindNode(nullptr, image.recordId, false);
  if (image.recordId == 0 || record == nullptr) return;
  record->basic = image.basic;
  record->plus = image.plus;
  SetScanStamp(*record, phase.startStamp);
  if (basicChanged) record->basic.recorded = phase.startStamp;
  if (extendedChanged) record->plus.identity.recorded = phase.startStamp;
  if (record->IsOnline()) {
    phase.answeredThisCycle.insert(record->recordId);
    const int type = record->basic.deviceType;
    if (type == 1 || type == 2) {
      ++phase.answeredComputers;
    } else if (IsServerType(type)) {
      ++phase.answeredServers;
    } else {
      ++phase.answeredOthers;
    }
  }
}

int64_t CreateDeviceFromScan(ScanningEngine& engine, NetworkDevices2& entry, WorkerSettings& copy,
                             const std::string& systemName, const std::string& systemDescription,
                             bool reportOffline) {
  EngineData& model = engine.Model();
  const std::string name = TextTools::ToLowerAscii(Trim(entry.deviceName));
  if (name.empty()) return -1;
  if (entry.delayed && !entry.IsOnline()) {
    if (reportOffline) {
      WriteEngineLog(engine, 4, 0, nullptr, false, name + ": The device is offline and will not be added to the database");
    }
    return 0;
  }
  if (model.FindNodeByName(nullptr, name, kAnyDomainId, false) != nullptr) return -1;

  const DynamicData image = copy.Device();
  DomainWorkGroup* domain = copy.Domain().id != 0 ? model.FindDomain(copy.Domain().id) : nullptr;
  if (domain == nullptr && entry.DomainId() != 0) domain = model.FindDomain(entry.DomainId());
  if (domain == nullptr) {
    domain = model.FindDomain(kDefaultDeviceDomainId);
    WriteEngineLog(engine, 4, 0, nullptr, false, "New device: " + name + " (Assigning to default domain)");
  }
  if (domain == nullptr) return -1;

  uint8_t type = image.basic.deviceType == 0 ? 10 : image.basic.deviceType;
  auto made = std::make_unique<DynamicData>(type);
  made->basic = image.basic;
  made->plus = image.plus;
  made->basic.deviceType = type;
  WriteEngineLog(engine, 4, 0, nullptr, false, name + ": Domain: " + domain->Name());
  const uint32_t id = static_cast<uint32_t>(++model.store.highestRecordId);
  made->recordId = made->basic.recordId = id;
  const TimeTag stamp = TimeTag::FromRaw(model.cycleTimeTag);
  made->firstSeen = stamp;
  made->basic.created = stamp;
  made->basic.recorded = stamp;
  made->plus.identity.recorded = stamp;
  int16_t domainId = (entry.domainTransfer != 0 || entry.DomainId() == 0) ? domain->id : entry.DomainId();
  if (model.FindDomain(domainId) == nullptr) domainId = domain->id;  // names no domain: the one found
  if (domainId == 0) domainId = kDefaultDeviceDomainId;
  made->basic.domainId = static_cast<uint16_t>(domainId);
  made->optionsA = domain->optionsA;
  made->optionsB = domain->optionsB;
  SetDefaultDeviceFlags(made->flags);
  if (entry.domainTransfer == 0) made->flags |= kDdKeepOwnDomain;
  made->SetName(name.substr(0, 127));
  if (!entry.description.empty()) made->SetDescription(entry.description);
  if (entry.preferredType != kNoPreferredType && (type == 1 || type == 10)) made->basic.deviceType = entry.preferredType;
  if (domain->flags & kDwgNotifyLocalUser) made->flags |= kDdUserDetailsNotice;
  made->obsoleteDays = domain->obsoleteDays;
  const int kind = made->basic.deviceType;
  if (IsServerType(kind)) {
    if (domain->flags & kDwgNewServersWatchOffline) made->basic.watchCode = kWatchOffline;
    made->auditSelection = domain->serverAuditSelection;
    made->auditInterval = domain->serverAuditInterval;
    made->flags |= kDdCpuLoadChanges;
  } else if (kind == 1 || kind == 2) {
    made->auditSelection = domain->serverAuditSelection;
    made->auditInterval = domain->auditInterval;
  } else {
    made->basic.deviceType = 10;
    made->auditSelection = domain->auditSelection;
    made->auditInterval = domain->auditInterval;
  }
  if (domain->flags & kDwgNotifyNewDevices) {
    auto event = std::make_unique<EventObject>(0, id, false, kEventKindNotification);
    event->SetFlags(event->Flags() | kEventFlagNewRecord);
    model.Events().push_back(std::move(event));
  }
  if (!entry.comment.empty()) made->SetDescription(TextTools::ToLowerAscii(entry.comment));
  if (entry.HasFlag(kNodeSnmpAnswered) && (made->flags & kDdAutomaticDescription) != 0 &&
      !(systemName.empty() && systemDescription.empty())) {
    SetHeadAndDescription(*made, systemName + "|" + systemDescription);
  }
  made->auditSpread = static_cast<uint8_t>(domain->spreadMinutes);
  DynamicData* added = model.AppendDevice(std::move(made));
  WriteEngineLog(engine, 4, 9, added, false, name + ": Created as '" + added->TypeName() + "'");
  entry.recordId = id;
  SetRecordId(copy, id);
  return id;
}

}  // namespace qv
