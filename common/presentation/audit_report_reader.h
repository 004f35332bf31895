// AuditReportReader: the domain report's audit facts of a device, taken from
// its newest stored audit through an AuditSource (the database's audit table
// and its cache). A device without an audit locator, or whose audit cannot
// be read, has no facts.
//
// One thread at a time, like the audit source it reads.
#pragma once

#include <optional>

#include "common/presentation/reporting_unit.h"

namespace qv {

class AuditSource;

class AuditReportReader : public ReportAuditReader {
 public:
  // The source outlives the reader.
  explicit AuditReportReader(AuditSource& audits) : audits_(audits) {}
  std::optional<ReportAuditFacts> AuditFacts(const DynamicData& record) override;

 private:
  AuditSource& audits_;
};

}  // namespace qv
