#include "console/lists/client_list_settings.h"

#include "common/settings/service_settings.h"
#include "console/framework/client_setup_data.h"
#include "console/lists/record_audit_facts.h"

namespace qv {

EngineData* ClientListSettings::Model() { return setup_.IsMounted() ? setup_.Model() : nullptr; }

std::string ClientListSettings::CurrencyText() const { return SystemCurrencySymbol(); }

bool ClientListSettings::HighlightServers() const { return setup_.highlightServers; }

bool ClientListSettings::ShowDashboardDetails() const { return setup_.showDashboardDetails; }

int ClientListSettings::GroupingMode(bool users) const { return users ? setup_.groupingUser : setup_.groupingDevice; }

std::optional<RecordAuditFacts> ClientListSettings::AuditFacts(const DynamicData& record, bool knownLength) {
  AuditSource& source = audits_ != nullptr ? *audits_ : static_cast<AuditSource&>(setup_);
  return LoadRecordAuditFacts(source, record, knownLength);
}

void ClientListSettings::MarkAuditFlags(const DynamicData& record, std::uint32_t bits) {
  MarkRecordAuditFlags(audits_ != nullptr ? *audits_ : static_cast<AuditSource&>(setup_), record, bits);
}

std::vector<std::uint32_t> ClientListSettings::ReadLinkedIds(const DynamicData& user) {
  std::vector<std::uint32_t> ids;
  setup_.ReadLinkedIds(user, ids);
  return ids;
}

std::int64_t ClientListSettings::GetDeviceMAC(const DynamicData& device) {
  return static_cast<std::int64_t>(setup_.GetDeviceMAC(&device));
}

std::optional<ListColumnElement> ClientListSettings::ColumnElement(bool devices, int code) {
  FieldChooserControl& chooser = devices ? setup_.Choosers().devices : setup_.Choosers().users;
  const FieldChooserElement* element = chooser.FindElement(code);
  if (element == nullptr) return std::nullopt;
  return ListColumnElement{element->id, element->name, element->description};
}

}  // namespace qv
