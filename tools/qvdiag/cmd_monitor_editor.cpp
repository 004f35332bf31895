// qvdiag select-list: the console's check-list dialog without a window. The
// database is mounted as a console mounts it; the list of the mode word is
// filled for a device or user (--node), a domain (--domain) or a port
// monitor (--monitor), the rows named by --check are clicked, and OK's
// results are printed.
//
// qvdiag monitor-overview, monitor-save and monitor-delete: the monitor
// editor's rules over a mounted database, through the commands the
// response editor's share (editor_commands.h). A save walks the wizard's
// pages as a user would, the --set values typed into each page before its
// Next; its commits go to the database's commit file.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/engine_data_store.h"
#include "common/records/port_mappings.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "console/editors/model_editor_host.h"
#include "console/editors/monitor_editor.h"
#include "console/editors/select_list.h"
#include "console/framework/console_services.h"
#include "console/lists/v_list_view_handler.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/editor_commands.h"
#include "tools/qvdiag/editor_support.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"
#include "tools/qvdiag/page_line_printer.h"

namespace {

std::vector<long long> ParseList(const std::string& text, const std::string& what) {
  std::vector<long long> values;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    if (!item.empty()) values.push_back(qvdiag::ParseInteger(item, what));
  }
  return values;
}

int SelectListCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string modeText, nodeName, domainText, monitorText, checkText;
  if (!reader.TakeOption("--mode", modeText)) throw qvdiag::UsageError{"--mode is required"};
  const bool byNode = reader.TakeOption("--node", nodeName);
  const bool byDomain = reader.TakeOption("--domain", domainText);
  const bool byMonitor = reader.TakeOption("--monitor", monitorText);
  reader.TakeOption("--check", checkText);
  const std::string path = reader.Positional("DB");
  reader.Done();
  if (static_cast<int>(byNode) + static_cast<int>(byDomain) + static_cast<int>(byMonitor) != 1) {
    throw qvdiag::UsageError{"give one of --node, --domain and --monitor"};
  }
  const auto modeWord = static_cast<std::uint32_t>(qvdiag::ParseInteger(modeText, "--mode"));

  qv::EngineData model;
  if (!qvdiag::MountForCommand("select-list", path, model)) return 1;
  qv::SelectContext context;
  std::uint32_t capacity = qv::kMonitorPortSlots;
  if (byNode) {
    context.node = qvdiag::FindNodeForCommand("select-list", model, nodeName, true);
    if (context.node == nullptr) return 1;
    capacity = (modeWord & 0xFFFF) == qv::kSelectResponses ? 32 : 64;
  } else if (byDomain) {
    context.domain = model.FindDomain(static_cast<std::int16_t>(qvdiag::ParseInteger(domainText, "--domain")));
    if (context.domain == nullptr) {
      std::cerr << "qvdiag select-list: no domain " << domainText << "\n";
      return 1;
    }
    capacity = 16;
  } else {
    qv::MonitorObject* monitor = model.FindMonitor(
        static_cast<std::int16_t>(qvdiag::ParseInteger(monitorText, "--monitor")), false, false, true);
    if (monitor == nullptr) {
      std::cerr << "qvdiag select-list: no monitor " << monitorText << "\n";
      return 1;
    }
    context.ports = &monitor->Image().ports;
  }

  qv::SelectList list(&model, modeWord, capacity, context);
  list.Fill();
  const qv::RowTree& tree = list.Tree();
  for (const long long id : ParseList(checkText, "--check")) {
    for (const qv::SelectList::RowId row : tree.AllRows()) {
      if (tree.Row(row)->id == id && tree.CheckType(row) != qv::RowCheckType::kNone) list.SetChecked(row, true);
    }
  }
  qvdiag::FieldLine().Add("caption", list.Caption()).Print();
  for (const qv::SelectList::RowId row : tree.AllRows()) {
    const qv::TreeRowRecord& record = *tree.Row(row);
    qvdiag::FieldLine("row")
        .Add("depth", tree.Level(row))
        .Add("id", record.id)
        .Add("flags", qvdiag::HexText(record.flags, 4))
        .Add("check", tree.CheckType(row) == qv::RowCheckType::kNone
                          ? std::string("-")
                          : std::to_string(static_cast<int>(tree.CheckState(row))))
        .Add("caption", qv::SelectList::SortText(record))
        .Print();
  }
  qvdiag::FieldLine().Add("panel0", list.Status().panel0).Add("panel1", list.Status().panel1).Print();
  list.Ok();
  const qv::SelectResult& result = list.Result();
  std::string ids, pairs, ports;
  for (const std::int16_t id : result.Ids()) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  for (const auto& [monitor, response] : result.Pairs()) {
    pairs += (pairs.empty() ? "" : ",") + std::to_string(monitor) + ":" + std::to_string(response);
  }
  for (const std::uint16_t port : result.Ports()) ports += (ports.empty() ? "" : ",") + std::to_string(port);
  std::cout << "ids=" << ids << " pairs=" << pairs << " ports=" << ports << "\n";
  return 0;
}

const qvdiag::EditorCommandWords kWords{"monitor-overview", "monitor-save", "monitor-delete", "monitors", "monitor"};

const char* PageName(int page) {
  switch (static_cast<qv::MonitorPage>(page)) {
    case qv::MonitorPage::kName: return "Name";
    case qv::MonitorPage::kPortScan: return "PortScan";
    case qv::MonitorPage::kQuery: return "WMI_SNMP";
    case qv::MonitorPage::kDiskMemory: return "DiskMemory";
    case qv::MonitorPage::kUser: return "User";
    case qv::MonitorPage::kEvent: return "Event";
    case qv::MonitorPage::kTargets: return "Targets";
    default: return "Overview";
  }
}

// The --set values typed into the page now shown; "Ports" checks exactly
// those ports, "Port_Ex" the excluded entries (indexes) of the range.
void TypeInto(qv::MonitorEditor& editor, const qvdiag::SetValues& values) {
  bool rangeChanged = false;
  for (const auto& [name, value] : values) {
    if (name == "Ports" || name == "Port_Ex") continue;
    editor.State().Set(name, value);
    rangeChanged = rangeChanged || name == "Port_IPFrom" || name == "Port_IPTo";
  }
  if (editor.Page() != qv::MonitorPage::kPortScan) return;
  if (rangeChanged) editor.RangeChanged();
  for (const auto& [name, value] : values) {
    if (name == "Ports") {
      qv::RowTree& tree = editor.Ports().Tree();
      for (const qv::TreeRowTree::RowId row : tree.AllRows()) editor.Ports().SetChecked(row, false);
      for (const long long port : ParseList(value, "Ports")) editor.Ports().AddPort(static_cast<int>(port));
    } else if (name == "Port_Ex") {
      for (qv::RangeEntry& entry : editor.Range()) entry.excluded = false;
      for (const long long index : ParseList(value, "Port_Ex")) {
        if (index >= 0 && static_cast<std::size_t>(index) < editor.Range().size()) {
          editor.Range()[static_cast<std::size_t>(index)].excluded = true;
        }
      }
    }
  }
}

bool PrintSaved(qv::EngineData& model, std::int16_t id) {
  const qv::MonitorObject* saved = model.FindMonitor(id, false, false, true);
  if (saved == nullptr) return false;
  qvdiag::PrintSavedRecord(*saved, saved->Options());
  return true;
}

int MonitorOverviewCommand(const qvdiag::Args& args) {
  return qvdiag::EditorOverviewCommand<qv::MonitorEditor>(args, kWords);
}

int MonitorSaveCommand(const qvdiag::Args& args) {
  return qvdiag::EditorSaveCommand<qv::MonitorEditor>(args, kWords, TypeInto, PageName, PrintSaved);
}

int MonitorDeleteCommand(const qvdiag::Args& args) {
  return qvdiag::EditorDeleteCommand<qv::MonitorEditor>(args, kWords);
}

}  // namespace

QVDIAG_COMMAND("monitor-overview", "DB [--select ID]", MonitorOverviewCommand);
QVDIAG_COMMAND("monitor-save",
               "DB (--new | --edit ID | --copy ID | --template ID) [--set NAME=VALUE]... [--targets ID,dID,...] [--allowed]",
               MonitorSaveCommand);
QVDIAG_COMMAND("monitor-delete", "DB ID [--allowed]", MonitorDeleteCommand);
QVDIAG_COMMAND("select-list", "DB --mode HEX (--node NAME | --domain ID | --monitor ID) [--check ID,...]",
               SelectListCommand);
