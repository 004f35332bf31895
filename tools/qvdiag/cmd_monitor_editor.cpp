// qvdiag select-list: the console's check-list dialog without a window. The
// database is mounted as a console mounts it; the list of the mode word is
// filled for a device or user (--node), a domain (--domain) or a port
// monitor (--monitor), the rows named by --check are clicked, and OK's
// results are printed.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "console/editors/select_list.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/mounted_model.h"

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
  std::cout << "caption=" << list.Caption() << "\n";
  for (const qv::SelectList::RowId row : tree.AllRows()) {
    const qv::TreeRowRecord& record = *tree.Row(row);
    std::cout << "row depth=" << tree.Level(row) << " id=" << record.id
              << " flags=" << qvdiag::HexText(record.flags, 4)
              << " check=" << (tree.CheckType(row) == qv::RowCheckType::kNone ? std::string("-")
                                                                             : std::to_string(static_cast<int>(tree.CheckState(row))))
              << " caption=" << qv::SelectList::SortText(record) << "\n";
  }
  std::cout << "panel0=" << list.Status().panel0 << " panel1=" << list.Status().panel1 << "\n";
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

}  // namespace

QVDIAG_COMMAND("select-list", "DB --mode HEX (--node NAME | --domain ID | --monitor ID) [--check ID,...]",
               SelectListCommand);
