#include "tests/support/stored_audits.h"

#include "common/model/engine_data.h"
#include "common/database/ydb_format.h"
#include "common/records/dynamic_data.h"
#include "tests/support/stored_device_edit.h"

namespace qv::test {

Status StoreDeviceAudits(const std::string& database, const std::string& device,
                         const std::vector<Audit_Information*>& audits) {
  return StoreDeviceAudits(database, device, audits, AuditChainShape{});
}

Status StoreDeviceAudits(const std::string& database, const std::string& device,
                         const std::vector<Audit_Information*>& audits, const AuditChainShape& shape) {
  StoredDeviceEdit edit;
  if (Status opened = edit.Open(database, device); !opened.IsOk()) return opened;
  DynamicData* record = &edit.Record();
  YDB_DataBaseEngine& engine = edit.Engine();
  uint64_t newest = 0;
  uint32_t size = 0;
  for (std::size_t i = 0; i < audits.size(); ++i) {
    uint64_t previous = newest;
    if (i == 0 && shape.oldestNamesItself) {
      // Where the next record of the table goes: its segment, at the used
      // bytes rounded up to the record alignment.
      const YDB_TableDescriptor& slot = engine.Slot(kYdbTableAudit);
      const uint64_t at = (slot.usedBytes + kYdbRecordAlignment - 1) / kYdbRecordAlignment;
      previous = YDB_RecordLocator::Make(kYdbTableAudit, slot.segmentNumber, at).value;
    }
    const int64_t locator = InsertAudit(engine, *audits[i], previous, &size);
    if (locator <= 0) return Status(StatusCode::kIo, database, "audit insert failed: " + std::to_string(locator));
    if (i == 0 && shape.oldestNamesItself && static_cast<uint64_t>(locator) != previous) {
      return Status(StatusCode::kIo, database, "the oldest audit did not get the locator it names");
    }
    newest = static_cast<uint64_t>(locator);
  }
  record->auditLocator = newest;
  record->auditLength = size;
  record->auditCount = shape.count ? *shape.count : record->auditCount + static_cast<uint32_t>(audits.size());
  return edit.Finish();
}

}  // namespace qv::test
