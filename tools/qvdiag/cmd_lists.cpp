// qvdiag domain-statistics, record-details, match-devices and
// monitor-summary: a database's statistics, details pane, device filter and
// monitor summaries as the console's lists and dashboard show them.
#include <fmt/format.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/base/rich_text.h"
#include "common/database/ydb_database_engine.h"
#include "common/presentation/audit_source.h"
#include "common/presentation/database_audit_source.h"
#include "common/records/audit_information.h"
#include "common/model/engine_data.h"
#include "common/presentation/monitor_event_counts.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "common/base/comma_text.h"
#include "console/framework/row_tree.h"
#include "console/lists/domain_statistics.h"
#include "console/lists/record_list_fill.h"
#include "console/lists/model_list_settings.h"
#include "console/lists/v_list_view_handler.h"
#include "platform/machine_name.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"
#include "tools/qvdiag/page_line_printer.h"

namespace {

// The stored audits of the database, read through the console's audit
// cache; an unreadable database has none.
class DatabaseAudits {
 public:
  explicit DatabaseAudits(const std::string& path) {
    if (database_.Open(path, false) > 0) source_.emplace(database_);
  }
  qv::AuditSource* Source() { return source_ ? &*source_ : nullptr; }

 private:
  qv::YDB_DataBaseEngine database_;
  std::optional<qv::DatabaseAuditSource> source_;
};

qv::DomainWorkGroup* DomainById(qv::EngineData& model, const std::string& text) {
  const long long id = qvdiag::ParseInteger(text, "domain id");
  if (id < -32768 || id > 32767) throw qvdiag::UsageError{"domain ids are 16-bit: " + text};
  return model.FindDomain(static_cast<std::int16_t>(id));
}

int DomainStatisticsCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string domainText;
  const bool oneDomain = reader.TakeOption("--domain", domainText);
  const bool summary = reader.TakeFlag("--summary");
  const std::string database = reader.Positional("DB");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("domain-statistics", database, model)) return 1;
  qv::console::DomainStatistics stats;
  qv::console::UserCounters users;
  if (oneDomain) {
    const qv::DomainWorkGroup* domain = DomainById(model, domainText);
    if (domain == nullptr) {
      std::cerr << "qvdiag domain-statistics: no domain " << domainText << "\n";
      return 1;
    }
    qv::GatherDomainStatistics(model, domain, &stats);
    qv::CountUsersByState(model, &users.online, &users.offline, domain, &users.obsolete);
  } else {
    qv::GatherAllDomainStatistics(model, &stats);
    qv::CountAllUsersByState(model, users);
  }
  for (int n = 1; n <= 25; ++n) qvdiag::FieldLine().Add("c" + std::to_string(n), stats[n]).Print();
  qvdiag::FieldLine()
      .Add("usersOnline", users.online)
      .Add("usersOffline", users.offline)
      .Add("usersObsolete", users.obsolete)
      .Print();
  if (summary) {
    qv::ModelListSettings settings(&model);
    qv::VListViewHandler handler(nullptr, &settings);
    qvdiag::PageLinePrinter sink;
    handler.ShowDeviceSummary(sink, stats);
    handler.ShowUserSummary(sink, stats);
  }
  return 0;
}

int RecordDetailsCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string database = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("record-details", database, model)) return 1;
  const qv::DynamicData* record = qvdiag::FindNodeForCommand("record-details", model, name, true);
  if (record == nullptr) return 1;
  DatabaseAudits audits(database);
  qv::ModelListSettings settings(&model);
  settings.auditSource = audits.Source();
  qv::VListViewHandler handler(nullptr, &settings);
  qvdiag::PageLinePrinter sink;
  const int result = handler.ShowRecordDetails(sink, record);
  qvdiag::FieldLine().Add("result", result).Print();
  return result == 1 ? 0 : 1;
}

int MatchDevicesCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool any = reader.TakeFlag("--any");
  const std::string database = reader.Positional("DB");
  const std::string filter = reader.Positional("FILTER");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("match-devices", database, model)) return 1;
  std::vector<qv::MatchedDevice> out;
  const int count = qv::MatchDevices(model, filter, &out, any ? 1 : 0, nullptr, qv::LocalMachineName());
  qvdiag::FieldLine().Add("count", count).Print();
  for (const auto& [name, device] : out) {
    qvdiag::FieldLine("entry")
        .Add("id", (device != nullptr ? std::to_string(device->recordId) : std::string("none")))
        .Add("name", name)
        .Print();
  }
  return 0;
}

int MonitorSummaryCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string deviceName, domainText;
  const bool byDevice = reader.TakeOption("--device", deviceName);
  const bool byDomain = reader.TakeOption("--domain", domainText);
  const std::string database = reader.Positional("DB");
  const std::string monitorText = reader.Positional("MONITOR");
  reader.Done();
  if (byDevice == byDomain) throw qvdiag::UsageError{"give one of --device NAME and --domain ID"};
  const long long monitorId = qvdiag::ParseInteger(monitorText, "monitor id");
  qv::EngineData model;
  if (!qvdiag::MountForCommand("monitor-summary", database, model)) return 1;
  const qv::MonitorObject* monitor = model.FindMonitor(static_cast<std::int16_t>(monitorId), false, false, true);
  if (monitor == nullptr) {
    std::cerr << "qvdiag monitor-summary: no monitor " << monitorText << "\n";
    return 1;
  }
  const qv::DynamicData* device = nullptr;
  const qv::DomainWorkGroup* domain = nullptr;
  if (byDevice) {
    device = model.FindNodeByName(nullptr, deviceName, qv::kAnyDomainId, true);
    if (device == nullptr) {
      std::cerr << "qvdiag monitor-summary: no device or user " << deviceName << "\n";
      return 1;
    }
    domain = model.FindDomain(static_cast<std::int16_t>(device->basic.domainId));
  } else {
    domain = DomainById(model, domainText);
    if (domain == nullptr) {
      std::cerr << "qvdiag monitor-summary: no domain " << domainText << "\n";
      return 1;
    }
  }
  int severity = 0;
  std::string sentence;
  const int count = qv::SummarizeMonitorEvents(&model, monitor, device, &severity, nullptr, &sentence, domain);
  // Responses are a member's: in domain mode there is none (-2).
  const int responses = qv::CountMonitorResponses(model, monitor, device, nullptr, domain);
  qvdiag::FieldLine()
      .Add("count", count)
      .Add("severity", severity)
      .Add("responses", responses)
      .Add("sentence", sentence)
      .Print();
  return 0;
}

// Prints the rows below `parent`, depth first.
void PrintRows(const qv::RowTree& tree, qv::TreeRowTree::RowId parent, int depth, qv::VListViewHandler& handler,
               const std::vector<int>& codes) {
  for (qv::TreeRowTree::RowId row : tree.Children(parent)) {
    const qv::TreeRowRecord& record = *tree.Row(row);
    qvdiag::FieldLine line;
    line.Add("depth", depth).Add("id", record.id).Add("image", record.imageIndex);
    for (int code : codes) line.AddCell(handler.RecordCellText(record, code));
    line.Print();
    PrintRows(tree, row, depth + 1, handler, codes);
  }
}

int DeviceListCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool users = reader.TakeFlag("--users");
  const bool descending = reader.TakeFlag("--desc");
  std::string groupText, filterText, codesText, sortText, texts;
  const bool group = reader.TakeOption("--group", groupText);
  const bool filter = reader.TakeOption("--filter", filterText);
  const bool codesGiven = reader.TakeOption("--codes", codesText);
  const bool sortGiven = reader.TakeOption("--sort", sortText);
  const bool textsGiven = reader.TakeOption("--texts", texts);
  const std::string database = reader.Positional("DB");
  reader.Done();
  std::vector<int> codes = {0, 1, 2};
  if (codesGiven) {
    codes.clear();
    for (const std::string& item : qv::ParseCommaText(codesText)) {
      const long long code = qvdiag::ParseInteger(item, "column code");
      if (code < 0 || code > 1000) throw qvdiag::UsageError{"column codes are 0 to 56: " + item};
      codes.push_back(static_cast<int>(code));
    }
  }
  std::uint32_t filterWord = 0xFFFFFFFFu;
  if (filter) {
    try {
      std::size_t used = 0;
      const unsigned long value = std::stoul(filterText, &used, 16);
      if (used != filterText.size() || value > 0xFFFFFFFFul) throw std::invalid_argument(filterText);
      filterWord = static_cast<std::uint32_t>(value);
    } catch (const std::logic_error&) {
      throw qvdiag::UsageError{"--filter takes a hexadecimal word: " + filterText};
    }
  }
  qv::ListSort sort;
  if (sortGiven) sort.code = static_cast<int>(qvdiag::ParseInteger(sortText, "--sort"));
  sort.direction = descending ? qv::SortDirection::kDescending : qv::SortDirection::kAscending;

  qv::EngineData model;
  if (!qvdiag::MountForCommand("device-list", database, model)) return 1;
  DatabaseAudits audits(database);
  qv::ModelListSettings settings(&model);
  settings.auditSource = audits.Source();
  const int mode = group ? static_cast<int>(qvdiag::ParseInteger(groupText, "--group")) : qv::kGroupByDomain;
  settings.deviceGrouping = settings.userGrouping = mode;
  qv::VListViewHandler handler(nullptr, &settings);
  if (textsGiven) {
    const std::vector<std::string> parts = qv::ParseCommaText(texts);
    if (!parts.empty()) handler.domainFilter = parts[0];
    if (parts.size() > 1) handler.deviceFilter = parts[1];
    if (parts.size() > 2) handler.userFilter = parts[2];
  }
  qv::RowTree tree;
  handler.FillRecordList(tree, users ? model.FirstUser() : model.FirstDevice(), users ? 1 : 3, filterWord, sort);
  int rows = 0, heads = 0;
  for (qv::TreeRowTree::RowId row : tree.AllRows()) {
    ++(tree.Row(row)->flags == qv::kRowGroupHead ? heads : rows);
  }
  qvdiag::FieldLine().Add("rows", rows).Add("heads", heads).Print();
  PrintRows(tree, qv::TreeRowTree::kNoRow, 0, handler, codes);
  return 0;
}

}  // namespace

QVDIAG_COMMAND("device-list",
               "DB [--users] [--group N] [--filter HEX] [--codes 0,2,42] [--sort CODE] [--desc] [--texts D,V,U]",
               DeviceListCommand);
QVDIAG_COMMAND("domain-statistics", "DB [--domain ID] [--summary]", DomainStatisticsCommand);
QVDIAG_COMMAND("record-details", "DB NAME", RecordDetailsCommand);
QVDIAG_COMMAND("match-devices", "DB FILTER [--any]", MatchDevicesCommand);
QVDIAG_COMMAND("monitor-summary", "DB MONITOR (--device NAME | --domain ID)", MonitorSummaryCommand);
