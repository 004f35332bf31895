// An audit item list made of the input, read into a fresh result as the
// console reads a stored audit block: the reading must end within the input
// whatever it holds, and what was read, written again and read back, must
// give the same lists (in reverse order) and the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/records/audit_item_list.h"
#include "common/records/audit_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qv::AuditItemListRead read = qv::ReadAuditItemList(std::span<const uint8_t>(data, size));
  const std::vector<uint8_t> written = qv::EncodeAuditItemList(*read.common, read.common->presence);
  const qv::AuditItemListRead again = qv::ReadAuditItemList(written);
  if (again.damaged) std::abort();
  // Written twice, the lists turn twice: the same result as the first read.
  const qv::AuditItemListRead twice =
      qv::ReadAuditItemList(qv::EncodeAuditItemList(*again.common, again.common->presence));
  if (qv::AuditDumpLines(*twice.common) != qv::AuditDumpLines(*read.common)) std::abort();
  return 0;
}
