#include "tools/qvdiag/node_edit_support.h"

#include <algorithm>

#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"

#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace qvdiag {

qv::MessageResult ConfirmingMessages::Show(const std::string& text, const std::string& caption,
                                           qv::MessageButtons buttons, qv::MessageIcon) {
  FieldLine("box").Add("caption", caption).Add("text", text).Print();
  return buttons == qv::MessageButtons::kYesNo || buttons == qv::MessageButtons::kYesCancel ? qv::MessageResult::kYes
                                                                                             : qv::MessageResult::kOk;
}

std::vector<uint16_t> IdList(const std::string& text) {
  std::vector<uint16_t> ids;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const long long id = ParseInteger(text.substr(start, comma - start), "an id");
    if (id <= 0 || id > 0x7FFF) throw UsageError{"ids are 1 to 32767"};
    ids.push_back(static_cast<uint16_t>(id));
    start = comma + 1;
  }
  return ids;
}

std::vector<uint16_t> PairList(const std::string& text) {
  std::string flat = text;
  for (char& c : flat) c = c == ':' ? ',' : c;
  std::vector<uint16_t> pairs = IdList(flat);
  if (pairs.size() % 2 != 0) throw UsageError{"--pairs takes MONITOR:RESPONSE,..."};
  return pairs;
}

const char* ResultText(qv::NodeEditResult result) {
  switch (result) {
    case qv::NodeEditResult::kNothing: return "nothing";
    case qv::NodeEditResult::kCommitted: return "committed";
    case qv::NodeEditResult::kFailed: return "failed";
    case qv::NodeEditResult::kClose: return "close";
  }
  return "";
}

void PrintCommits(qv::NodeCommits& commits) {
  commits.SetObserver([](const std::string& kind, int length, int result) {
    FieldLine("commit").Add("kind", kind).Add("n", length).Add("result", result).Print();
  });
}

std::string TakePolicy(ArgReader& reader) {
  std::string policy;
  if (!reader.TakeOption("--policy", policy)) return {};
  if (policy != "allow" && policy != "deny") throw UsageError{"--policy takes allow or deny"};
  return policy;
}

void ApplyPolicy(qv::EngineData& model, const std::string& policy) {
  if (policy.empty()) return;
  model.store.engineOptions = policy == "deny" ? (model.store.engineOptions | qv::kEngineOptionWriteAccessDeny)
                                               : (model.store.engineOptions & ~qv::kEngineOptionWriteAccessDeny);
}

}  // namespace qvdiag
