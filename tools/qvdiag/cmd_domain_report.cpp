// qvdiag domain-report: the domain report window's lists and its page
// without the window. The database is mounted with the console's settings
// object, so the column lists, the audits and the currency are those the
// window reads.
#include <filesystem>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/presentation/audit_report_reader.h"
#include "common/presentation/html_engine.h"
#include "console/reports/domain_report.h"
#include "platform/clock.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) parts.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

bool ParseBit(const std::string& text, const char* option) {
  if (text == "0") return false;
  if (text == "1") return true;
  throw qvdiag::UsageError{std::string(option) + " takes 0 or 1: " + text};
}

// The report item of a --reports word: inventory, warranty, dCODE, uCODE.
int32_t ReportData(const std::string& word) {
  if (word == "inventory") return qv::kInventoryReport;
  if (word == "warranty") return qv::kWarrantyReport;
  if (word.size() > 1 && (word[0] == 'd' || word[0] == 'u')) {
    const auto code = static_cast<int32_t>(qvdiag::ParseInteger(word.substr(1), "--reports"));
    return (word[0] == 'u' ? qv::kUserReportBit : 0) + code;
  }
  throw qvdiag::UsageError{"--reports takes inventory, warranty, dCODE or uCODE: " + word};
}

// Checks exactly the rows of a list whose data is in `ids`.
void CheckOnly(qv::RowTree& list, const std::vector<std::string>& ids, const char* option) {
  qv::DomainReport::SetChildChecks(list, qv::TreeRowTree::kNoRow, false);
  for (const std::string& text : ids) {
    const long long id = qvdiag::ParseInteger(text, option);
    for (const qv::TreeRowTree::RowId row : list.Children(qv::TreeRowTree::kNoRow)) {
      if (list.Row(row)->id == id) list.SetCheckState(row, qv::RowCheckState::kChecked);
    }
  }
}

void PrintStatus(const qv::DomainReport& report) {
  const std::array<std::string, 4> panels = report.StatusPanels();
  qvdiag::FieldLine()
      .Add("status", panels[0] + "|" + panels[1] + "|" + panels[2] + "|" + panels[3])
      .Print();
}

int DomainReportCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool lists = reader.TakeFlag("--lists");
  std::string out;
  const bool writing = reader.TakeOption("--out", out);
  std::string text;
  qv::DomainReportOptions options;
  if (reader.TakeOption("--offline-domains", text)) options.offlineDomains = ParseBit(text, "--offline-domains");
  if (reader.TakeOption("--obsolete-domains", text)) options.obsoleteDomains = ParseBit(text, "--obsolete-domains");
  std::string reports;
  reader.TakeOption("--reports", reports);
  std::string domains;
  const bool someDomains = reader.TakeOption("--domains", domains);
  std::string types;
  const bool someTypes = reader.TakeOption("--types", types);
  options.showSummary = !reader.TakeFlag("--no-summary");
  options.showDetails = !reader.TakeFlag("--no-details");
  options.serverDivide = !reader.TakeFlag("--no-split");
  options.showRatio = !reader.TakeFlag("--no-ratio");
  options.includeOffline = !reader.TakeFlag("--no-offline");
  options.includeObsolete = reader.TakeFlag("--obsolete");
  options.includeNpv = !reader.TakeFlag("--no-npv");
  if (reader.TakeOption("--rate", text)) {
    const long long rate = qvdiag::ParseInteger(text, "--rate");
    if (rate < 0 || rate > 100) throw qvdiag::UsageError{"--rate takes 0 to 100: " + text};
    options.npvRate = static_cast<int>(rate);
  }
  const std::string path = reader.Positional("DB");
  reader.Done();
  if (lists == writing) throw qvdiag::UsageError{"either --lists or --out FILE"};

  qvdiag::ConsoleFront front;
  if (!front.Mount("domain-report", path)) return 1;
  qv::DomainReport report(&front.Model(), front.Settings().Choosers());
  qv::AuditReportReader audits(front.Settings());
  report.audits = &audits;
  report.options = options;
  report.options.fileName = out;
  report.FillReportList();
  report.FillDomainList();
  report.FillTypeList();
  qv::DomainReport::SetChildChecks(report.Domains(), qv::TreeRowTree::kNoRow, true);
  qv::DomainReport::SetChildChecks(report.Types(), qv::TreeRowTree::kNoRow, true);

  if (lists) {
    const qv::RowTree& tree = report.Reports();
    for (const qv::TreeRowTree::RowId group : tree.Children(qv::TreeRowTree::kNoRow)) {
      for (const qv::TreeRowTree::RowId row : tree.Children(group)) {
        qvdiag::FieldLine("report")
            .Add("group", tree.Row(group)->caption)
            .Add("caption", tree.Row(row)->caption)
            .Add("data", qvdiag::HexText(static_cast<unsigned long long>(tree.Row(row)->id), 1))
            .Print();
      }
    }
    for (const char* word : {"domain", "type"}) {
      const qv::RowTree& list = word[0] == 'd' ? report.Domains() : report.Types();
      for (const qv::TreeRowTree::RowId row : list.Children(qv::TreeRowTree::kNoRow)) {
        const qv::TreeRowRecord& record = *list.Row(row);
        qvdiag::FieldLine(word)
            .Add(word[0] == 'd' ? "id" : "code", record.id)
            .Add("caption", record.caption)
            .Add("image", record.imageIndex)
            .Print();
      }
    }
    PrintStatus(report);
    return 0;
  }

  for (const std::string& word : SplitCommas(reports)) {
    const qv::TreeRowTree::RowId row = report.ReportItem(ReportData(word));
    if (row == qv::TreeRowTree::kNoRow) throw qvdiag::UsageError{"no report item " + word};
    report.Reports().SetCheckState(row, qv::RowCheckState::kChecked);
  }
  if (someDomains) CheckOnly(report.Domains(), SplitCommas(domains), "--domains");
  if (someTypes) CheckOnly(report.Types(), SplitCommas(types), "--types");
  qv::HTMLEngine writer;
  const qv::DomainReportRun run = report.Execute(writer, qv::DateTime::Now(),
                                                 std::filesystem::path(path).filename().string(),
                                                 front.Settings().webMain);
  const qv::DomainReportCounters& c = report.Counters();
  qvdiag::FieldLine()
      .Add("covered", static_cast<long long>(report.ObjectIds().size()))
      .Add("servers", c.servers)
      .Add("online_servers", c.onlineServers)
      .Add("clients", c.clients)
      .Add("online_clients", c.onlineClients)
      .Add("domain_servers", c.domainServers)
      .Add("mssql", c.msSqlServers)
      .Add("virtual", c.virtualServers)
      .Add("logged_on", c.loggedOnDevices)
      .Add("directory_users", c.directoryUsers)
      .Add("online_directory_users", c.onlineDirectoryUsers)
      .Add("local_users", c.localUsers)
      .Add("online_local_users", c.onlineLocalUsers)
      .Add("domains", static_cast<long long>(report.DomainLabels().Items().size()))
      .Add("types", static_cast<long long>(report.TypeLabels().Items().size()))
      .Print();
  for (const qv::DomainReportSection& section : run.sections) {
    qvdiag::FieldLine().Add("section", section.anchor).Add("rows", section.rows).Print();
  }
  std::error_code error;
  const auto bytes = std::filesystem::file_size(out, error);
  qvdiag::FieldLine()
      .Add("html", out)
      .Add("bytes", error ? -1LL : static_cast<long long>(bytes))
      .Add("close", run.open < 1 ? run.open : run.close)
      .Print();
  if (!run.error.empty()) qvdiag::FieldLine().Add("error", run.error).Print();
  return run.open == 1 && run.close == qv::HTMLEngine::kDone ? 0 : 1;
}

QVDIAG_COMMAND("domain-report",
               "DB --lists [--offline-domains 0|1] [--obsolete-domains 0|1] | DB --out FILE "
               "[--reports inventory,warranty,dCODE,uCODE] [--domains IDS] [--types CODES] [--no-summary] "
               "[--no-details] [--no-split] [--no-ratio] [--no-offline] [--obsolete] [--no-npv] [--rate N]",
               DomainReportCommand);

}  // namespace
