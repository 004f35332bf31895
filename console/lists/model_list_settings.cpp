#include "console/lists/model_list_settings.h"

#include "common/records/dynamic_data.h"
#include "console/lists/record_audit_facts.h"

namespace qv {

std::optional<RecordAuditFacts> ModelListSettings::AuditFacts(const DynamicData& record, bool knownLength) {
  if (record.auditLocator == 0) return std::nullopt;
  if (auditReader) return auditReader(record, knownLength);
  if (auditSource != nullptr) return LoadRecordAuditFacts(*auditSource, record, knownLength);
  return std::nullopt;
}

void ModelListSettings::MarkAuditFlags(const DynamicData& record, std::uint32_t bits) {
  if (auditMarker) {
    auditMarker(record, bits);
  } else if (auditSource != nullptr) {
    MarkRecordAuditFlags(*auditSource, record, bits);
  }
}

std::vector<std::uint32_t> ModelListSettings::ReadLinkedIds(const DynamicData& user) {
  return linkedIdsReader ? linkedIdsReader(user) : std::vector<std::uint32_t>{};
}

std::int64_t ModelListSettings::GetDeviceMAC(const DynamicData& device) {
  const ObjectId& id = device.plus.identity.objectId;
  return id.IsMacAddress() ? static_cast<std::int64_t>(id.Value()) : 0;
}

std::optional<ListColumnElement> ModelListSettings::ColumnElement(bool devices, int code) {
  for (const auto& [forDevices, element] : columns) {
    if (forDevices == devices && element.id == code) return element;
  }
  return std::nullopt;
}

}  // namespace qv
