#include "common/presentation/audit_shown_values.h"

#include <fmt/format.h>

#include "common/base/os_tools.h"
#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"

namespace qv {

AuditShownValues ShownValues(const Audit_Information& audit, bool fillIn, ObjectId deviceId,
                             std::uint32_t deviceMemoryMb) {
  AuditShownValues shown;
  const PK_WMI_Common* common = audit.Common();
  shown.mac = common != nullptr ? common->macAddress : 0;
  shown.totalMemoryMb = audit.head.totalMemoryMB;
  if (fillIn) {
    if (shown.mac == 0 && deviceId.Value() != 0) shown.mac = deviceId.Value();
    if (shown.totalMemoryMb == 0 && deviceMemoryMb != 0) shown.totalMemoryMb = deviceMemoryMb;
  }
  return shown;
}

std::string AuditOsName(const Audit_Information& audit, std::uint16_t deviceSuiteFlags) {
  const AuditHead& head = audit.head;
  const std::uint16_t flags = head.suiteFlags != 0 ? head.suiteFlags : deviceSuiteFlags;
  return OsTools::OsName(static_cast<std::uint16_t>(head.osVersion), flags, head.productType, true, false);
}

std::optional<std::string> AuditInstallDateText(std::uint32_t yyyymmdd) {
  if (yyyymmdd == 0 || yyyymmdd == 0x7FFFFFFF) return std::nullopt;
  return fmt::format("{:04}-{:02}-{:02}", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

const DynamicData* AuditUser(EngineData* model, std::uint32_t userId) {
  const std::uint32_t id = userId & 0x7FFFFFFF;
  if (model == nullptr || id == 0 || model->FirstUser() == nullptr) return nullptr;
  return model->FindNode(model->FirstUser(), id, false);
}

std::string AuditDiskCaption(const PK_WMI_LogicalDisks& disk) {
  std::string caption = disk.caption != nullptr ? disk.caption : "";
  if (disk.volumeName != nullptr && *disk.volumeName != 0) caption += " [" + std::string(disk.volumeName) + "]";
  return caption;
}

}  // namespace qv
