#include "console/lists/record_audit_facts.h"

#include <memory>
#include <string>

#include "common/presentation/audit_source.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"

namespace qv {
namespace {

std::string TextOf(const std::optional<std::string>& text) { return text.value_or(std::string()); }
std::string TextOf(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

RecordAuditFacts RecordAuditFactsOf(const Audit_Information& audit) {
  RecordAuditFacts facts;
  const AuditHead& head = audit.head;
  facts.partitions = static_cast<std::int8_t>(head.partitions);
  facts.logicalProcessors = static_cast<std::uint8_t>(head.logicalProcessors);
  facts.installableMemoryMb = head.installableMemoryMB;
  facts.installDate = static_cast<std::int32_t>(head.installDate);
  facts.ipv4 = head.ipv4;
  facts.clockMHz = head.clockMHz;
  facts.diskSizeMB = head.diskSizeMB;
  facts.multicore = audit.IsMulticore();
  // Head texts: processor name, processor maker, owner, identifying number,
  // model, maker.
  facts.processorName = TextOf(audit.texts[0]);
  facts.processorText = TextOf(audit.texts[1]);
  facts.identifier = TextOf(audit.texts[3]);
  facts.model = TextOf(audit.texts[4]);
  facts.vendor = TextOf(audit.texts[5]);
  if (const PK_WMI_Common* common = audit.Common(); common != nullptr) {
    facts.securityTexts[0] = TextOf(common->antivirusProduct);
    facts.securityTexts[1] = TextOf(common->antispywareProduct);
    facts.securityTexts[2] = TextOf(common->firewallProduct);
  }
  return facts;
}

std::optional<RecordAuditFacts> LoadRecordAuditFacts(AuditSource& source, const DynamicData& record,
                                                     bool knownLength) {
  if (record.auditLocator == 0) return std::nullopt;
  const std::shared_ptr<const Audit_Information> audit =
      source.LoadAuditInformation(static_cast<std::uint32_t>(record.auditLocator),
                                  static_cast<std::uint32_t>(record.auditLocator >> 32),
                                  knownLength ? record.auditLength : 0);
  if (!audit) return std::nullopt;
  return RecordAuditFactsOf(*audit);
}

void MarkRecordAuditFlags(AuditSource& source, const DynamicData& record, std::uint32_t bits) {
  if (record.auditLocator == 0) return;
  const std::shared_ptr<const Audit_Information> audit =
      source.LoadAuditInformation(static_cast<std::uint32_t>(record.auditLocator),
                                  static_cast<std::uint32_t>(record.auditLocator >> 32), 0);
  // The cached audit is shared; its common section is the one the audit
  // page reads, and this flag is meant to be seen there.
  if (audit && audit->Common() != nullptr) audit->Common()->presence |= bits;
}

}  // namespace qv
