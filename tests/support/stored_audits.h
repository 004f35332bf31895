// Stored audits for tests: audit records written into a real database file
// the way the engine's save leaves them (head and block as one record of the
// audit table, each naming the device's previous audit), and a device record
// pointed at the newest.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/records/audit_information.h"
#include "platform/status.h"

namespace qv::test {

// Builds the audit's block (all sections) and appends its record to the
// audit table of a database open for writing, naming `previous` as the
// device's previous audit. Answers the record's locator (negative: the
// insert's code); `size` gets the record's size.
int64_t InsertAudit(YDB_DataBaseEngine& database, Audit_Information& audit, uint64_t previous,
                    uint32_t* size = nullptr);

// Stores `audits` (oldest first) for the device named `device` in the
// database file (as made by qvdiag ydb-create) and points the device record
// at the newest, with its size and count.
Status StoreDeviceAudits(const std::string& database, const std::string& device,
                         const std::vector<Audit_Information*>& audits);

// Chains the stored audits may be crafted into.
struct AuditChainShape {
  // The oldest audit's previous-audit link names the oldest audit itself: a
  // chain that links back. (The audit table is compressed: a record cannot
  // be rewritten in place, so the link is set before the insert, to the
  // locator the record will get.)
  bool oldestNamesItself = false;
  // The device's audit count (offset 824) set to this in place of the
  // count of audits stored.
  std::optional<uint32_t> count;
};
Status StoreDeviceAudits(const std::string& database, const std::string& device,
                         const std::vector<Audit_Information*>& audits, const AuditChainShape& shape);

}  // namespace qv::test
