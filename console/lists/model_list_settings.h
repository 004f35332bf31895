// ModelListSettings: list settings over a model the caller owns, with the
// switches as plain fields and the audit and linked-device reads as
// optional callbacks. qvdiag and the benches use it where no settings
// object of a running console exists.
//
// One thread at a time, like the model.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/lists/list_settings.h"

namespace qv {

class AuditSource;

class ModelListSettings : public ListSettings {
 public:
  explicit ModelListSettings(EngineData* model) : model_(model) {}

  EngineData* Model() override { return model_; }
  std::string CurrencyText() const override { return currency; }
  bool HighlightServers() const override { return highlightServers; }
  bool ShowDashboardDetails() const override { return showDashboardDetails; }
  int GroupingMode(bool users) const override { return users ? userGrouping : deviceGrouping; }
  std::optional<RecordAuditFacts> AuditFacts(const DynamicData& record, bool knownLength) override;
  void MarkAuditFlags(const DynamicData& record, std::uint32_t bits) override;
  std::vector<std::uint32_t> ReadLinkedIds(const DynamicData& user) override;
  // The object id when it is a MAC address.
  std::int64_t GetDeviceMAC(const DynamicData& device) override;
  std::optional<ListColumnElement> ColumnElement(bool devices, int code) override;

  std::string currency;
  bool highlightServers = true;
  bool showDashboardDetails = true;
  int deviceGrouping = 0;
  int userGrouping = 0;
  // Audits come from the reader, else from the source (not owned), else
  // there are none.
  std::function<std::optional<RecordAuditFacts>(const DynamicData&, bool)> auditReader;
  AuditSource* auditSource = nullptr;
  std::function<void(const DynamicData&, std::uint32_t)> auditMarker;
  std::function<std::vector<std::uint32_t>(const DynamicData&)> linkedIdsReader;
  // (devices, element) pairs.
  std::vector<std::pair<bool, ListColumnElement>> columns;

 private:
  EngineData* model_;
};

}  // namespace qv
