#include "engine/database/audit_saving.h"

#include <algorithm>
#include <vector>

#include "common/records/audit_information.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"

namespace qv {

namespace {

inline constexpr int32_t kAuditWriteFailure = -2044;

std::optional<std::string> Borrowed(const char* text) {
  return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

int SaveAuditInformation(ScanningEngine& engine, uint16_t auditCode, PK_WMI_Common* result, DynamicData* device,
                         DomainWorkGroup* domain, const DynamicDataImage& workerImage, AuditMaxima* maxima) {
  if (device == nullptr) return -1;
  const std::string name = device->Name();
  if (result == nullptr || domain == nullptr) {
    WriteEngineLog(engine, 9, 0, device, false, name + ": Audit failure");
    if (result == nullptr) WriteEngineLog(engine, 9, 0, device, false, name + ": WMI data missing");
    if (domain == nullptr) WriteEngineLog(engine, 9, 0, device, false, name + ": Workgroup information missing");
    return -1;
  }
  if (auditCode == 0) {
    WriteEngineLog(engine, 9, 0, device, false, name + ": Base audit not collected. Audit information will not be saved");
  }
  WriteEngineLog(engine, 4, 0, device, false, name + ": Saving audit information");
  if (auditCode == 0) return 1;

  const PK_WMI_Common& r = *result;
  const PK_WMI_CPU* cpu = r.processors;
  EngineData& model = engine.Model();
  Audit_Information audit;
  AuditHead& h = audit.head;
  h.previousLocator = device->auditLocator;
  h.time = model.cycleTimeTag;
  h.diskDrives = static_cast<uint8_t>(r.diskDriveCount);
  h.partitions = static_cast<uint8_t>(r.logicalDiskCount);
  h.memorySlots = static_cast<uint8_t>(r.memorySlots);
  h.memorySlotsUsed = static_cast<uint8_t>(r.memoryModuleCount);
  h.logicalProcessors = static_cast<int8_t>(r.logicalProcessorCount & 0xFF);
  h.cores = static_cast<uint8_t>(r.processorCount & 0xFF);
  h.sockets = static_cast<uint8_t>((r.processorCount >> 16) & 0xFF);
  h.load = static_cast<uint8_t>(r.averageLoad);
  h.freeMemoryMB = static_cast<uint16_t>(r.freePhysicalMemoryMB);
  h.installableMemoryMB = static_cast<uint16_t>(r.maxMemoryCapacityMB);
  h.virtualMemoryMB = static_cast<uint16_t>(r.totalVirtualMemoryMB);
  h.diskSizeMB = static_cast<uint32_t>(r.totalSizeMB);
  h.diskFreeMB = static_cast<uint32_t>(r.totalFreeSpaceMB);
  h.installDate = r.installDate;
  h.dep = static_cast<uint8_t>(r.dataExecutionPrevention & 0xF);
  audit.texts[2] = Borrowed(r.primaryOwnerName);
  audit.texts[3] = Borrowed(r.serialNumber);
  audit.texts[4] = Borrowed(r.model);
  audit.texts[5] = Borrowed(r.manufacturer);
  if (cpu != nullptr) {
    h.clockMHz = static_cast<uint16_t>(cpu->currentClockSpeed);
    h.busClockMHz = cpu->extClock;
    audit.texts[0] = Borrowed(cpu->name);
    audit.texts[1] = Borrowed(cpu->manufacturer);
  }
  const DeviceIdentity& identity = workerImage.plus.identity;
  h.ipv4 = identity.ipv4;
  h.objectId = identity.objectId;
  h.osVersion = identity.osVersion;
  h.productType = identity.productType;
  h.suiteFlags = static_cast<uint16_t>(identity.suiteFlags);
  h.build = identity.osBuild;
  h.language = identity.osLanguage;
  h.totalMemoryMB = identity.memoryMb;
  h.userId = device->basic.loggedOnUserId;
  h.roleBits = device->basic.serverTypes;

  if (maxima != nullptr) {
    maxima->diskDrives = std::max(maxima->diskDrives, h.diskDrives);
    maxima->partitions = std::max<uint16_t>(maxima->partitions, static_cast<uint16_t>(r.logicalDiskCount));
    maxima->clockMHz = std::max(maxima->clockMHz, h.clockMHz);
  }
  device->memoryInUseMb = r.physicalMemoryMB - r.freePhysicalMemoryMB;
  device->diskInUseGb = static_cast<uint16_t>((r.totalSizeMB - r.totalFreeSpaceMB) / 1024);
  device->processorMhz = h.clockMHz;

  audit.BorrowCommon(result);
  audit.BuildAuditBlock(auditCode);
  std::vector<uint8_t> record = audit.StoredRecord();
  const int32_t table = engine.Tables()[YDB_Status::kAuditTable];
  const int64_t locator =
      table < 0 ? -103 : engine.Database().InsertRecord(static_cast<uint32_t>(table), record.data(), record.size());
  audit.BorrowCommon(nullptr);
  if (locator < 0) {
    WriteEngineLog(engine, 0, kAuditWriteFailure, device, false, "STOP: Could not write audit data");
    return -1;  // reached only while fatal lines are suppressed
  }

  // The device's highest drive follows the audits unless the administrator
  // fixed it (bit 7 marks an automatic value; a byte never set is automatic).
  const bool automatic = (device->maxDrive & 0x80) != 0 || device->maxDrive == 0;
  if (automatic && h.highestDrive > 0) {
    device->SetMaxDriveAuto(true);
    device->SetMaxDrive(h.highestDrive);
  }
  device->lastAudit = TimeTag::FromRaw(model.cycleTimeTag);
  device->auditLocator = static_cast<uint64_t>(locator);
  device->auditLength = static_cast<uint32_t>(record.size());
  ++device->auditCount;
  ++domain->auditCount;
  ++model.store.auditRecordCount;
  device->flags &= ~kDdAuditNextCycle;
  if (auditCode & 0x1FE) device->flags |= kDdAdvancedAudit;
  return 1;
}

}  // namespace qv
