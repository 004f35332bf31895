// The values the audit page and the audit graphs take from one stored audit,
// computed in one place so that a row and its graph agree: the operating
// system's name, the installation date text, the logged-on user, a logical
// disk's caption, and the MAC address and total memory after the page's
// fill-in from the device record.
//
// Pure functions over const audits; one thread at a time, like the model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/base/object_id.h"

namespace qv {

class Audit_Information;
class DynamicData;
class EngineData;
struct PK_WMI_LogicalDisks;

// The MAC address and total memory an audit shows: the audit's own, or with
// fill-in on, the device's where the audit has none (MAC 0, memory 0). The
// audit itself is not changed.
struct AuditShownValues {
  std::uint64_t mac = 0;
  std::uint32_t totalMemoryMb = 0;
};
AuditShownValues ShownValues(const Audit_Information& audit, bool fillIn, ObjectId deviceId,
                             std::uint32_t deviceMemoryMb);

// The operating system's name with its service pack, from the audit's
// version word, suite flags (deviceSuiteFlags when the audit's are 0) and
// product type.
std::string AuditOsName(const Audit_Information& audit, std::uint16_t deviceSuiteFlags);
// A yyyymmdd number as "yyyy-mm-dd"; nothing for 0 and 0x7FFFFFFF (not
// reported).
std::optional<std::string> AuditInstallDateText(std::uint32_t yyyymmdd);
// The user record of the audit's logged-on user id (bit 31 ignored); null
// when there is none.
const DynamicData* AuditUser(EngineData* model, std::uint32_t userId);
// A logical disk's caption as the page shows it: the drive name, with
// " [volume]" when it has a volume name.
std::string AuditDiskCaption(const PK_WMI_LogicalDisks& disk);

}  // namespace qv
