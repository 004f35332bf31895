// qvdiag audit-record: the stored audits of one device, newest first, read
// the way the console reads them (ReadAuditRecord with every size check).
#include <cstdio>
#include <iostream>
#include <set>
#include <string>

#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

namespace {

template <typename Node>
int Count(const Node* head) {
  int n = 0;
  for (; head != nullptr; head = head->next) ++n;
  return n;
}

// "yyyy-mm-ddThh:nn", or "none" for an unset time.
std::string TimeText(uint32_t raw) {
  const qv::TimeTag tag = qv::TimeTag::FromRaw(raw);
  const auto civil = tag.IsSet() ? tag.Decode().ToCivil() : std::nullopt;
  if (!civil) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", civil->year, civil->month, civil->day, civil->hour,
                civil->minute);
  return text;
}

int AuditRecord(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool all = reader.TakeFlag("--all");
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("DEVICE");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("audit-record", path, model)) return 1;
  const qv::DynamicData* device = qvdiag::FindNodeForCommand("audit-record", model, name, false);
  if (device == nullptr) return 1;
  qv::YDB_DataBaseEngine database;
  if (!qvdiag::OpenForCommand("audit-record", path, database)) return 1;
  const qv::StoredRecordReader records{
      [&database](void* destination, uint64_t size, uint64_t locator) {
        return database.ReadRecord(destination, size, locator);
      },
      [&database](uint64_t locator, uint64_t& size) { return database.RecordSize(locator, size); }};

  uint64_t locator = device->auditLocator;
  uint64_t knownSize = device->auditLength;
  std::set<uint64_t> seen;
  int shown = 0;
  int result = 0;
  while (locator != 0) {
    if (!seen.insert(locator).second) {
      std::cerr << "qvdiag audit-record: the chain returns to " << qvdiag::HexText(locator, 16) << "\n";
      result = 1;
      break;
    }
    auto read = qv::ReadAuditRecord(records, locator, knownSize);
    if (!read) {
      std::cerr << "qvdiag audit-record: " << read.GetStatus().Text() << "\n";
      result = 1;
      break;
    }
    const qv::Audit_Information& audit = *read.Value();
    const qv::PK_WMI_Common* common = audit.Common();
    qvdiag::FieldLine()
        .Add("locator", qvdiag::HexText(locator, 16))
        .Add("previous", qvdiag::HexText(audit.head.previousLocator, 16))
        .Add("time", TimeText(audit.head.time))
        .Add("size", (qv::kAuditHeadSize + audit.head.blockBytes))
        .Add("flags", qvdiag::HexText(common != nullptr ? common->presence : 0, 4))
        .Add("cpus", static_cast<int>(audit.head.logicalProcessors))
        .Add("memoryMB", audit.head.totalMemoryMB)
        .Add("highestDrive", static_cast<int>(audit.head.highestDrive))
        .Add("programs", (common != nullptr ? Count(common->software) : 0))
        .Add("services", (common != nullptr ? Count(common->services) : 0))
        .Print();
    ++shown;
    if (!all) break;
    locator = audit.head.previousLocator;
    knownSize = 0;
  }
  database.Close(true);
  if (shown == 0 && result == 0) qvdiag::FieldLine().Add("audits", "0").Print();
  return result;
}

QVDIAG_COMMAND("audit-record", "DB DEVICE [--all]", AuditRecord);

}  // namespace
