#include "tests/support/stored_audits.h"

#include "common/database/ydb_format.h"

namespace qv::test {

int64_t InsertAudit(YDB_DataBaseEngine& database, Audit_Information& audit, uint64_t previous, uint32_t* size) {
  audit.head.previousLocator = previous;
  audit.BuildAuditBlock(0x1FF);
  std::vector<uint8_t> record = audit.StoredRecord();
  if (size != nullptr) *size = static_cast<uint32_t>(record.size());
  return database.InsertRecord(kYdbTableAudit, record.data(), record.size());
}

}  // namespace qv::test
