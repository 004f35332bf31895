// qvdiag record-defaults, domain-defaults and devlist: the defaults of new
// device, user and domain records, and a look into device-list files.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "common/records/device_list.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

int RecordDefaults(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const long long type = qvdiag::ParseInteger(reader.Positional("TYPE"), "TYPE");
  reader.Done();
  if (type < 0 || type > 255) {
    std::cerr << "qvdiag record-defaults: TYPE must lie in 0 to 255\n";
    return 1;
  }
  const qv::DynamicData record(static_cast<std::uint8_t>(type));
  qvdiag::FieldLine()
      .Add("size", sizeof(qv::DynamicDataImage))
      .Add("flags", qvdiag::HexText(record.flags, 8))
      .Add("optA", qvdiag::HexText(record.optionsA, 8))
      .Add("optB", qvdiag::HexText(record.optionsB, 8))
      .Add("interval", record.auditInterval)
      .Add("auditsel", qvdiag::HexText(record.auditSelection, 4))
      .Add("spread", static_cast<int>(record.auditSpread))
      .Print();
  return 0;
}

int DomainDefaults(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  reader.Done();
  const qv::DomainWorkGroup domain;
  qvdiag::FieldLine()
      .Add("size", sizeof(qv::DomainWorkGroupImage))
      .Add("id", domain.id)
      .Add("flags", qvdiag::HexText(domain.flags, 8))
      .Add("spread", domain.spreadMinutes)
      .Add("intervals", std::to_string(domain.auditInterval) + "/" + std::to_string(domain.serverAuditInterval))
      .Add("sync", domain.syncInterval)
      .Add("logins", domain.logins)
      .Add("obsolete", domain.obsoleteDays)
      .Add("auditsel", std::to_string(domain.auditSelection) + "/" + std::to_string(domain.serverAuditSelection))
      .Print();
  return 0;
}

int DeviceList(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool toXml = reader.TakeFlag("--to-xml");
  const std::string folder = reader.Positional("FOLDER");
  const std::string file = reader.Positional("FILE");
  reader.Done();

  qv::DeviceListControl list;
  const int result = list.Load(folder, file);
  if (result == -2) {
    std::cerr << "qvdiag devlist: no such file: " << (std::filesystem::path(folder) / file).string() << "\n";
    return 1;
  }
  // A text list that did not load keeps no lines; an XML list answers -1.
  if ((list.IsTextFile() && list.Lines() == nullptr) || (!list.IsTextFile() && result != 1)) {
    std::cerr << "qvdiag devlist: " << list.LastStatus().Text() << "\n";
    return 1;
  }
  std::string names;
  for (const auto* entry : list.Entries()) {
    if (!names.empty()) names += ",";
    names += entry->Name();
  }
  qvdiag::FieldLine().Add("entries", list.EntryCount()).Add("names", names).Print();
  if (!toXml) return 0;

  if (!list.IsTextFile()) {
    std::cerr << "qvdiag devlist: " << file << " is already an XML list\n";
    return 1;
  }
  list.SetFileKind(0);
  const int saved = list.Save();
  if (saved != 1) {
    std::cerr << "qvdiag devlist: " << list.LastStatus().Text() << " (" << saved << ")\n";
    return 1;
  }
  qvdiag::FieldLine().Add("xml", list.StoredFullPath()).Print();
  return 0;
}

QVDIAG_COMMAND("record-defaults", "TYPE", RecordDefaults);
QVDIAG_COMMAND("domain-defaults", "", DomainDefaults);
QVDIAG_COMMAND("devlist", "FOLDER FILE [--to-xml]", DeviceList);

}  // namespace
