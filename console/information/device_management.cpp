#include "console/information/device_management.h"

#include <algorithm>

#include "common/base/format_tools.h"
#include "common/records/dynamic_data.h"
#include "console/information/device_settings.h"
#include "console/lists/record_audit_facts.h"

namespace qv {

std::string ManagementSummaryText(const std::string& deviceName, const Audit_Information* audit) {
  std::string text = deviceName + "\n\n";
  if (audit == nullptr) return text;
  const RecordAuditFacts facts = RecordAuditFactsOf(*audit);
  return text + "Vendor: " + facts.vendor + "\nModel: " + facts.model + "\nID: " + facts.identifier;
}

ManagementLabels ManagementLabelsOf(const DeviceSettingsForm& form, DateTime now, const std::string& currency) {
  DynamicData scratch;
  if (form.purchaseDate) scratch.purchaseDate.Set(*form.purchaseDate);
  scratch.SetWarrantyMonths(form.guaranteePeriod);
  scratch.purchaseValue = static_cast<uint32_t>(std::clamp<long long>(form.purchaseValue, 0, 0xFFFFFFFFll));
  if (form.isPercentage) {
    scratch.SetDevaluationPercent(static_cast<uint32_t>(std::clamp<long long>(form.writeOffPercentage, 0, 0x7FFFFFFF)));
  } else {
    scratch.SetDevaluationAmount(static_cast<uint32_t>(std::clamp<long long>(form.writeOffValue, 0, 0x7FFFFFFF)));
  }
  ManagementLabels labels;
  const std::string end = scratch.WarrantyEndDate().DateText().value_or("");
  if (scratch.UnderWarrantyAt(now)) {
    labels.warranty = "Yes, until " + end;
    labels.warrantyBold = true;
  } else {
    // Without a purchase date no warranty end is known.
    labels.warranty = scratch.warrantyMonths != 0 && form.purchaseDate ? "No, ended " + end : "n/a";
  }
  const double value = scratch.CurrentValueAt(now);
  if (value > 0) labels.currentValue = "Current value: " + FormatTools::GroupedNumberText(value) + (currency.empty() ? "" : " " + currency);
  return labels;
}

}  // namespace qv
