// What the editor commands of qvdiag share: message boxes answered Yes (or
// OK), each printed as "message text=", and --allowed, which lets this
// console commit whatever the database's write-access list says.
#pragma once

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/port_mappings.h"
#include "console/framework/console_services.h"
#include "console/framework/row_tree.h"
#include "console/lists/v_list_view_handler.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/output_text.h"

namespace qvdiag {

class AnsweringMessages : public qv::MessageBoxService {
 public:
  qv::MessageResult Show(const std::string& text, const std::string&, qv::MessageButtons buttons,
                         qv::MessageIcon) override {
    std::cout << "message text=" << EscapedValue(text) << "\n";
    last = text;
    return buttons == qv::MessageButtons::kYesNo ? qv::MessageResult::kYes : qv::MessageResult::kOk;
  }
  std::string last;
};

// This console as one the database lets commit (no write-access list and the
// allow policy).
inline void AllowCommits(qv::EngineData& model) {
  model.store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  model.SetPortTable(qv::kPortMapWriteAccess, nullptr);
}

// The --set NAME=VALUE options, in order.
inline std::vector<std::pair<std::string, std::string>> TakeSetValues(ArgReader& reader) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const std::string& item : reader.TakeAll("--set")) {
    const std::size_t equals = item.find('=');
    if (equals == std::string::npos) throw UsageError{"--set takes NAME=VALUE: " + item};
    values.emplace_back(item.substr(0, equals), item.substr(equals + 1));
  }
  return values;
}

// --targets ID,dID,...: every checked row of a target tree unchecked, then
// the rows of those devices, users and domains ("d" and the domain id)
// checked, each through `click` (row, checked) as a user's click.
template <typename Click>
void ClickTargets(qv::RowTree& tree, const std::string& targetsText, Click click) {
  for (const qv::TreeRowTree::RowId row : tree.AllRows()) {
    if (tree.CheckState(row) == qv::RowCheckState::kChecked) click(row, false);
  }
  std::stringstream stream(targetsText);
  std::string item;
  while (std::getline(stream, item, ',')) {
    if (item.empty()) continue;
    const bool domain = item[0] == 'd';
    const auto id = static_cast<std::uint32_t>(ParseInteger(domain ? item.substr(1) : item, "--targets"));
    const std::uint32_t value = domain ? (qv::kTargetDomainBit | id) : id;
    for (const qv::TreeRowTree::RowId row : tree.AllRows()) {
      if (static_cast<std::uint32_t>(tree.Row(row)->id) == value) click(row, true);
    }
  }
}

}  // namespace qvdiag
