#include "console/information/device_audit_walk.h"

#include <memory>
#include <unordered_set>

#include "common/presentation/audit_presentation.h"
#include "common/presentation/audit_source.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"
#include "common/records/port_mappings.h"
#include "console/information/date_menu.h"
#include "console/information/device_history.h"
#include "console/lists/record_audit_facts.h"

namespace qv {

namespace {

constexpr uint32_t kVirtualServerRoles = (1u << 24) | (1u << 26);

std::shared_ptr<const Audit_Information> Load(AuditSource& audits, uint64_t locator, uint32_t length) {
  return audits.LoadAuditInformation(static_cast<uint32_t>(locator), static_cast<uint32_t>(locator >> 32), length);
}

}  // namespace

void SetAuditPageDevice(AuditPresentation& page, const DynamicData& device) {
  page.possiblyVirtual =
      (device.basic.serverTypes & kVirtualServerRoles) != 0 || (device.basic.hardwareBits & kHwVirtualMachine) != 0;
  page.deviceSuiteFlags = static_cast<uint16_t>(device.plus.identity.suiteFlags);
  page.deviceMemoryMb = device.plus.identity.memoryMb;
  page.deviceRoleBits = device.basic.serverTypes;
  page.deviceId = device.plus.identity.objectId;
}

AuditWalkResult ShowDeviceAudits(AuditPresentation& page, AuditSource& audits, const DynamicData& device,
                                 const MergeMappings* merges, const AuditWalkRequest& request, DateMenu& dates) {
  AuditWalkResult result;
  std::shared_ptr<const Audit_Information> record;
  uint64_t at = device.auditLocator;
  if (at != 0) record = Load(audits, at, device.auditLength);
  if (record == nullptr) {
    result.statusText = kAuditNotCollected;
    result.boxCaption = kAuditNotCollected;
    return result;
  }
  result.collected = true;
  if (record->Common() != nullptr && (device.basic.hardwareBits & kAuditForwardedFlag) != 0) {
    MarkRecordAuditFlags(audits, device, kAuditForwardedFlag);
  }

  const int64_t limit = std::max<int64_t>(device.auditCount, 1);
  std::unordered_set<uint64_t> visited{at};
  const auto before = [](uint32_t raw, TimeTag limitTag) { return TagAfter(limitTag, TimeTag::FromRaw(raw)); };
  while (record != nullptr) {
    if (!request.filterEnd || before(record->head.time, *request.filterEnd)) page.Show(record.get());
    dates.Add(page.lastRoot, TimeTag::FromRaw(record->head.time), kDateMenuStartOnly);
    ++result.count;
    if (result.count >= limit) break;

    std::shared_ptr<const Audit_Information> older;
    uint64_t next = record->head.previousLocator;
    bool ended = false;
    if (next != 0 && visited.insert(next).second) {
      older = Load(audits, next, 0);
      if (older != nullptr && before(older->head.time, request.filterStart)) ended = true;
    } else if (next != 0) {
      ended = true;  // a chain that links back
    }
    if (older == nullptr && !ended && merges != nullptr) {
      // The record is the last of its chain: a merged device's audits may go on.
      const uint64_t mapped = merges->Find(static_cast<uint32_t>(at), static_cast<uint32_t>(at >> 32));
      if (mapped != 0 && visited.insert(mapped).second) {
        next = mapped;
        older = Load(audits, mapped, 0);
        if (older != nullptr && before(older->head.time, request.filterStart)) older = nullptr;
      }
    }
    if (ended) break;
    record = std::move(older);
    at = next;
  }
  result.statusText = "Audit - " + std::to_string(result.count) + " shown";
  return result;
}

}  // namespace qv
