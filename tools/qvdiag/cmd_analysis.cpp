// qvdiag analysis and detail-list: the data analysis window's reports and
// the detail list's items without a window. analysis mounts the database
// with the console's settings object, so the audits and the users' linked
// devices are read as the window reads them.
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "console/framework/row_tree.h"
#include "console/information/detail_list.h"
#include "console/lists/client_list_settings.h"
#include "console/reports/data_analysis.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

qv::DomainKindBox KindBox(const std::string& text) {
  if (text == "default") return qv::DomainKindBox::kDefault;
  if (text == "directory") return qv::DomainKindBox::kDirectory;
  if (text == "custom") return qv::DomainKindBox::kCustom;
  if (text == "workgroup") return qv::DomainKindBox::kWorkgroup;
  throw qvdiag::UsageError{"--no-kind takes default, directory, custom or workgroup: " + text};
}

int AnalysisCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string reportText;
  if (!reader.TakeOption("--report", reportText)) throw qvdiag::UsageError{"--report is required"};
  const long long report = qvdiag::ParseInteger(reportText, "--report");
  std::string types;
  const bool typed = reader.TakeOption("--types", types);
  std::string domain;
  std::string device;
  std::string user;
  reader.TakeOption("--domain", domain);
  reader.TakeOption("--device", device);
  reader.TakeOption("--user", user);
  const std::vector<std::string> noKinds = reader.TakeAll("--no-kind");
  const bool offline = reader.TakeFlag("--offline");
  const bool obsolete = reader.TakeFlag("--obsolete");
  const bool servicePack = reader.TakeFlag("--service-pack");
  const bool future = reader.TakeFlag("--future");
  const std::string path = reader.Positional("DB");
  reader.Done();

  qvdiag::ConsoleFront front;
  if (!front.Mount("analysis", path)) return 1;
  qv::ClientListSettings lists(front.Settings());
  qv::RowTree result;
  qv::DataAnalysis analysis(lists, result);
  qv::AnalysisFilter& filter = analysis.filter;
  if (typed) {
    std::size_t start = 0;
    while (start <= types.size()) {
      const std::size_t comma = types.find(',', start);
      const std::string part = types.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!part.empty()) analysis.TypeMenuClick(static_cast<int>(qvdiag::ParseInteger(part, "--types")), true);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  filter.domainFilter = domain;
  filter.deviceFilter = device;
  filter.userFilter = user;
  for (const std::string& kind : noKinds) filter.Box(KindBox(kind)) = false;
  filter.includeOffline = offline;
  filter.includeObsolete = obsolete;
  analysis.includeServicePack = servicePack;
  analysis.includeFutureDates = future;
  analysis.RunReport(static_cast<int>(report));

  const qv::AnalysisStatus& status = analysis.Status();
  qvdiag::FieldLine()
      .Add("enabled", analysis.Enabled() ? 1 : 0)
      .Add("groups", analysis.Groups())
      .Add("members", analysis.Members())
      .Add("panel0", status.panels[0])
      .Add("panel1", status.panels[1])
      .Add("panel2", status.panels[2])
      .Print();
  for (const qv::TreeRowTree::RowId group : result.Children(qv::TreeRowTree::kNoRow)) {
    const qv::TreeRowRecord& g = *result.Row(group);
    qvdiag::FieldLine("group").Add("id", g.id).Add("caption", g.caption).Add("image", g.imageIndex).Print();
    for (const qv::TreeRowTree::RowId member : result.Children(group)) {
      const qv::TreeRowRecord& m = *result.Row(member);
      qvdiag::FieldLine("  member")
          .Add("id", m.id)
          .Add("text", m.secondText)
          .Add("flags", qvdiag::HexText(m.flags, 4))
          .Print();
    }
  }
  return 0;
}

int DetailListCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string cacheText;
  const int cache = reader.TakeOption("--cache", cacheText)
                        ? static_cast<int>(qvdiag::ParseInteger(cacheText, "--cache"))
                        : 100;
  std::vector<std::string> titles;
  while (reader.HasPositional()) titles.push_back(reader.Positional("TITLE"));
  reader.Done();
  if (titles.empty()) throw qvdiag::UsageError{"at least one TITLE"};
  // One item a title, a second apart, as a window would hand them.
  const double start = qv::DateTime::Now().Value();
  qv::DetailList list;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto item = std::make_shared<qv::DetailedInformation>();
    item->title = titles[i];
    item->when = qv::DateTime(start + static_cast<double>(i) / 86400);
    list.Take(std::move(item), cache);
  }
  qvdiag::FieldLine().Add("items", static_cast<long long>(list.Count())).Print();
  for (const std::string& entry : list.EntryTexts()) qvdiag::FieldLine().Add("entry", entry).Print();
  return 0;
}

QVDIAG_COMMAND("analysis",
               "DB --report ID [--types 1,3] [--domain T] [--device T] [--user T] "
               "[--no-kind default|directory|custom|workgroup]... [--offline] [--obsolete] [--service-pack] "
               "[--future]",
               AnalysisCommand);
QVDIAG_COMMAND("detail-list", "[--cache N] TITLE...", DetailListCommand);

}  // namespace
