// A model built by hand and a ListSettings over it, for the list tests:
// audits and linked devices are tables the test fills.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/presentation/tree_rows.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/lists/list_settings.h"
#include "tests/support/model_nodes.h"

namespace qv::test {

inline constexpr std::uint16_t kOnlinePing = 12;       // 12 ms, one attempt
inline constexpr std::uint16_t kOfflinePing = 0x8000;  // bit 15

class FakeListSettings : public ListSettings {
 public:
  EngineData* Model() override { return mounted ? &model : nullptr; }
  std::string CurrencyText() const override { return currency; }
  bool HighlightServers() const override { return highlightServers; }
  bool ShowDashboardDetails() const override { return showDetails; }
  int GroupingMode(bool users) const override { return users ? userGrouping : deviceGrouping; }
  std::optional<RecordAuditFacts> AuditFacts(const DynamicData& record, bool knownLength) override {
    ++auditLoads;
    lastKnownLength = knownLength;
    const auto found = audits.find(record.recordId);
    if (record.auditLocator == 0 || found == audits.end()) return std::nullopt;
    return found->second;
  }
  void MarkAuditFlags(const DynamicData& record, std::uint32_t bits) override { marked[record.recordId] |= bits; }
  std::vector<std::uint32_t> ReadLinkedIds(const DynamicData& user) override {
    const auto found = linked.find(user.recordId);
    return found == linked.end() ? std::vector<std::uint32_t>{} : found->second;
  }
  std::int64_t GetDeviceMAC(const DynamicData& device) override {
    return device.plus.identity.objectId.IsMacAddress() ? static_cast<std::int64_t>(device.plus.identity.objectId.Value())
                                                        : 0;
  }
  std::optional<ListColumnElement> ColumnElement(bool devices, int code) override {
    for (const auto& [forDevices, element] : columns) {
      if (forDevices == devices && element.id == code) return element;
    }
    return std::nullopt;
  }

  // A domain appended to the model's chain.
  DomainWorkGroup* AddDomain(const char* name, std::int16_t id, std::uint32_t flags = 0) {
    auto domain = std::make_unique<DomainWorkGroup>(name, id, nullptr);
    domain->flags = (domain->flags & ~(kDwgUserDefined | kDwgDirectoryEnabled)) | flags;
    return model.AppendDomain(std::move(domain));
  }
  // A device or user (type 0) appended to its chain, online unless told.
  DynamicData* AddNode(std::uint8_t type, std::uint32_t id, const char* name, std::int16_t domain,
                       bool online = true) {
    auto node = MakeNode(type, id, name, domain);
    node->basic.pingResult = online ? kOnlinePing : kOfflinePing;
    return model.AppendNode(std::move(node));
  }
  // Gives the record an audit locator and the facts its audit holds.
  void SetAudit(DynamicData* record, const RecordAuditFacts& facts) {
    record->auditLocator = 0x4000 + record->recordId;
    record->auditLength = 512;
    audits[record->recordId] = facts;
  }

  EngineData model;
  bool mounted = true;
  std::string currency = "EUR";
  bool highlightServers = true;
  bool showDetails = true;
  int deviceGrouping = 0;
  int userGrouping = 0;
  std::map<std::uint32_t, RecordAuditFacts> audits;
  std::map<std::uint32_t, std::uint32_t> marked;
  std::map<std::uint32_t, std::vector<std::uint32_t>> linked;
  std::vector<std::pair<bool, ListColumnElement>> columns;
  int auditLoads = 0;
  bool lastKnownLength = false;
};

// A list row that shows a record.
inline TreeRowRecord RecordRow(const DynamicData* record) {
  TreeRowRecord row;
  row.record = record;
  row.id = record != nullptr ? static_cast<std::int32_t>(record->recordId) : 0;
  return row;
}

}  // namespace qv::test
