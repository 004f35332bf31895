// AuditSource: where the presentation code gets the stored audit of a
// device. The console implements it over its mounted database and its audit
// cache; the audit record itself is Audit_Information
// (common/records/audit_information.h), read with ReadAuditRecord. The tests'
// source over any database is tests/support/stored_audit_source.h.
//
// Used by one thread at a time (the console's user-interface thread).
#pragma once

#include <cstdint>
#include <memory>

namespace qv {

class Audit_Information;

class AuditSource {
 public:
  virtual ~AuditSource() = default;
  // The audit at the device's 64-bit audit locator (the record's two 32-bit
  // halves at offsets 832 and 836), read with `recordSize` bytes (0: the
  // head first, then head and block). Null when nothing is mounted or the
  // read fails. The source keeps the audit cached; the caller shares it.
  virtual std::shared_ptr<const Audit_Information> LoadAuditInformation(uint32_t locatorLow, uint32_t locatorHigh,
                                                                         uint32_t recordSize) = 0;
};

}  // namespace qv
