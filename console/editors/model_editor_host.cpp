#include "console/editors/model_editor_host.h"

#include "common/model/engine_data.h"

namespace qv {

bool ModelEditorHost::IsChangeDenied() const { return model_.IsRestrictedClient(); }

int ModelEditorHost::Commit(const std::string& kind, const void* data, int length, const FieldMark* mark) {
  if (length < 0) return -1;
  return model_.AppendCommitRecord(kind, data, static_cast<std::size_t>(length), mark);
}

void ModelEditorHost::Post(int group, int command, const std::string& payload) {
  posted.push_back(std::to_string(group) + "," + std::to_string(command) + "," + payload);
}

DateTime ModelEditorHost::Now() const { return DateTime::Now(); }

void ModelEditorHost::FillHistory(ChoiceList& box, const std::string& selected, int) {
  box.Clear();
  if (selected.empty()) return;
  box.AddItem(selected, 0);
  box.SetSelectedIndex(0);
}

}  // namespace qv
