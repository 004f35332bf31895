// ClientListSettings: the list settings of a running console, read from
// its settings object: the mounted model, "HighlightServers",
// "ShowDashboardDetails", the grouping of each list, the column choosers,
// the linked devices and MAC addresses of the database front, and the
// stored audits through the console's audit cache.
//
// Neither the settings object nor the audit source is owned. User-interface
// thread only.
#pragma once

#include "console/lists/list_settings.h"

namespace qv {

class AuditSource;
class ClientSetupData;

class ClientListSettings : public ListSettings {
 public:
  // Audits come from `audits`, or, when it is null, from the settings
  // object's own audit cache.
  explicit ClientListSettings(ClientSetupData& setup, AuditSource* audits = nullptr)
      : setup_(setup), audits_(audits) {}

  EngineData* Model() override;
  std::string CurrencyText() const override;
  bool HighlightServers() const override;
  bool ShowDashboardDetails() const override;
  int GroupingMode(bool users) const override;
  std::optional<RecordAuditFacts> AuditFacts(const DynamicData& record, bool knownLength) override;
  void MarkAuditFlags(const DynamicData& record, std::uint32_t bits) override;
  std::vector<std::uint32_t> ReadLinkedIds(const DynamicData& user) override;
  std::int64_t GetDeviceMAC(const DynamicData& device) override;
  std::optional<ListColumnElement> ColumnElement(bool devices, int code) override;

 private:
  ClientSetupData& setup_;
  AuditSource* audits_;
};

}  // namespace qv
