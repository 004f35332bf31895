#include "common/presentation/audit_report_reader.h"

#include <cstdint>

#include "common/base/os_tools.h"
#include "common/presentation/audit_source.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"

namespace qv {

std::optional<ReportAuditFacts> AuditReportReader::AuditFacts(const DynamicData& record) {
  if (record.auditLocator == 0) return std::nullopt;
  const auto audit = audits_.LoadAuditInformation(static_cast<std::uint32_t>(record.auditLocator),
                                                  static_cast<std::uint32_t>(record.auditLocator >> 32),
                                                  record.auditLength);
  if (audit == nullptr) return std::nullopt;
  const AuditHead& head = audit->head;
  ReportAuditFacts facts;
  facts.partitions = static_cast<std::int8_t>(head.partitions);
  facts.installableMemoryMb = static_cast<std::int16_t>(head.installableMemoryMB);
  facts.physicalCores = head.cores;
  facts.processorMhz = head.clockMHz;
  facts.processorName = audit->texts[0];
  facts.processorVendor = audit->texts[1];
  facts.osInstallDate = head.installDate;
  facts.systemId = audit->texts[3];
  facts.systemModel = audit->texts[4];
  facts.systemVendor = audit->texts[5];
  facts.processingCores = head.logicalProcessors;
  if (const auto version = static_cast<std::uint16_t>(head.osVersion); version != 0) {
    // As the audit page names it: the audit's suite flags, else the device's.
    const auto flags =
        head.suiteFlags != 0 ? head.suiteFlags : static_cast<std::uint16_t>(record.plus.identity.suiteFlags);
    facts.osName = OsTools::OsName(version, flags, head.productType, false, false);
  }
  if (const PK_WMI_Common* common = audit->Common()) {
    facts.antivirusState = common->antivirusState;
    facts.antispywareState = common->antispywareState;
    facts.firewallState = common->firewallState;
  }
  return facts;
}

}  // namespace qv
