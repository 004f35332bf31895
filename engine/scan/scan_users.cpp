#include "engine/scan/scan_users.h"

#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"

namespace qv {

namespace {

inline constexpr int32_t kUsageWriteFailure = -2043;
inline constexpr uint32_t kDomainNotifyNewUser = 1u << 5;
inline constexpr uint32_t kDomainHasUsers = 1u << 20;
inline constexpr uint32_t kEventFlagNewRecord = 1u << 9;
inline constexpr uint32_t kEventFlagOffline = 1u << 13;
inline constexpr uint32_t kMonitorProducedThisCycle = 1u << 29;
inline constexpr uint32_t kDdSkipOfflineEvents = 1u << 19;
inline constexpr uint32_t kDomainOptionMonitors = 1u << 7;

UsageBlock HeadBlock(const DynamicData& user) {
  UsageBlock block{};
  std::memcpy(&block, reinterpret_cast<const uint8_t*>(&user.plus), sizeof block);
  return block;
}

void StoreHeadBlock(DynamicData& user, const UsageBlock& block) { std::memcpy(reinterpret_cast<uint8_t*>(&user.plus), &block, sizeof block); }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

uint32_t CreateUserFromScan(ScanningEngine& engine, const std::string& domainName, const std::string& userName) {
  const std::string name = Trimmed(userName);
  if (name.empty()) return 0;
  EngineData& model = engine.Model();
  DomainWorkGroup* domain = domainName.empty() ? nullptr : model.FindDomainByName(TextTools::ToLowerAscii(domainName));
  auto user = std::make_unique<DynamicData>(static_cast<uint8_t>(0));
  user->basic.domainId = static_cast<uint16_t>(domain != nullptr ? domain->id : kDefaultUserDomainId);
  user->SetName(name.substr(0, 127));
  if (domain == nullptr || domain->id == kDefaultUserDomainId) {
    WriteEngineLog(engine, 4, 7, nullptr, false, name + ": New local user");
  } else {
    WriteEngineLog(engine, 4, 7, nullptr, false, name + ": New user in domain '" + domain->Name() + "'");
  }
  user->firstSeen = TimeTag::FromRaw(model.cycleTimeTag);
  const uint32_t id = static_cast<uint32_t>(++model.store.highestRecordId);
  user->recordId = user->basic.recordId = id;
  DynamicData* added = model.AppendUser(std::move(user));
  if (domain != nullptr) {
    domain->flags |= kDomainHasUsers;
    added->basic.watchCode = domain->logins;
    added->auditSpread = static_cast<uint8_t>(domain->spreadMinutes);
    added->obsoleteDays = domain->obsoleteDays;
    if (domain->flags & kDomainNotifyNewUser) {
      auto event = std::make_unique<EventObject>(0, id, false, kEventKindNotification);
      event->SetFlags(event->Flags() | kEventFlagNewRecord);
      model.Events().push_back(std::move(event));
    }
  }
  return id;
}

int AddUserUsage(ScanningEngine& engine, DynamicData& user, uint32_t deviceId) {
  UsageBlock head = HeadBlock(user);
  int freeSlot = -1;
  for (int i = 0; i < kUsageIdsPerBlock; ++i) {
    if (head.ids[i] == deviceId) return 0;
    if (head.ids[i] == 0 && freeSlot < 0) freeSlot = i;
  }
  // Older blocks are full: the usage count bounds how many there can be.
  const int olderLimit = user.basic.devicesUsed / kUsageIdsPerBlock + 1;
  std::set<uint64_t> seen;
  for (uint64_t at = head.older; at != 0 && static_cast<int>(seen.size()) < olderLimit;) {
    if (!seen.insert(at).second) break;
    UsageBlock older{};
    if (engine.Database().ReadRecord(&older, sizeof older, at) <= 0) break;
    for (uint32_t id : older.ids) {
      if (id == deviceId) return 0;
    }
    at = older.older;
  }
  const std::string name = user.Name();
  if (freeSlot >= 0) {
    head.ids[freeSlot] = deviceId;
  } else {
    WriteEngineLog(engine, 9, 0, &user, false, name + ": Extending user usage block");
    const int32_t table = engine.Tables()[YDB_Status::kMetaTable];
    UsageBlock full = head;
    const int64_t locator =
        table < 0 ? -103 : engine.Database().InsertRecord(static_cast<uint32_t>(table), &full, sizeof full);
    if (locator < 0) {
      WriteEngineLog(engine, 0, kUsageWriteFailure, &user, false, name + ": STOP. Could not write to database");
      return 0;  // reached only while fatal lines are suppressed
    }
    head = UsageBlock{};
    head.older = static_cast<uint64_t>(locator);
    head.ids[0] = deviceId;
  }
  StoreHeadBlock(user, head);
  ++user.basic.devicesUsed;
  return 1;
}

int FindOfflineEvents(ScanningEngine& engine, uint32_t* eventCount) {
  EngineData& model = engine.Model();
  WriteEngineLog(engine, 9, 0, nullptr, false, "Find offline events");
  int raised = 0;
  std::vector<MonitorResponseItem> items;
  for (DynamicData* device = model.FirstDevice(); device != nullptr; device = device->Next()) {
    if (device->flags & (kDdIgnore | kDdDeleted | kDdSkipOfflineEvents)) continue;
    if (device->IsObsolete() || device->IsOnline()) continue;
    if ((device->optionsA & kDdOptionMonitors) == 0) continue;
    const DomainWorkGroup* domain = model.FindDomain(static_cast<int16_t>(device->basic.domainId));
    const bool inherited = domain != nullptr && (domain->optionsA & kDomainOptionMonitors) != 0 &&
                           (device->flags & kDdInheritMonitors) != 0;
    CollectNodeMonitors(model, *device, true, items, inherited);
    const bool countOpen = device->basic.openEvents == 0;
    for (const MonitorResponseItem& item : items) {
      MonitorObject* monitor = model.FindMonitor(static_cast<int16_t>(item.id), false, false, false);
      if (monitor == nullptr || !monitor->AppliesToDeviceType(true, device->basic.deviceType)) continue;
      monitor->Image().options |= kMonitorProducedThisCycle;
      if (eventCount != nullptr) ++*eventCount;
      auto event = std::make_unique<EventObject>(static_cast<uint32_t>(monitor->Image().id), device->recordId, false,
                                                 monitor->Image().kind);
      event->SetFlags(event->Flags() | kEventFlagOffline);
      model.Events().push_back(std::move(event));
      if (countOpen) ++device->basic.openEvents;
      ++raised;
    }
  }
  WriteEngineLog(engine, 9, 0, nullptr, false, "Find offline events - " + std::to_string(raised));
  return raised;
}

}  // namespace qv
