// ModelEditorHost: the monitor editor's host over a model the caller owns,
// for qvdiag and the benchmark, where no running console exists. Commits
// go straight to the model's commit file; changes are denied exactly when
// the model says this console is restricted; orders and the busy count are
// only noted; message boxes go to the given service.
//
// One thread at a time, like the model.
#pragma once

#include <string>
#include <vector>

#include "console/editors/monitor_editor.h"
#include "console/lists/model_list_settings.h"

namespace qv {

class ModelEditorHost : public MonitorEditorHost {
 public:
  ModelEditorHost(EngineData& model, MessageBoxService& messages) : model_(model), lists_(&model), messages_(messages) {}

  EngineData* Model() override { return &model_; }
  bool IsChangeDenied() const override;
  int Commit(const std::string& kind, const void* data, int length, const FieldMark* mark) override;
  void MonitorsChanged() override { ++monitorsChanged; }
  void SetBusy(bool on) override { busyCount += on ? 1 : -1; }
  void Post(int group, int command, const std::string& payload) override;
  MessageBoxService& Messages() override { return messages_; }
  DateTime Now() const override;
  // The history lists are the console's; here only the selected text.
  void FillHistory(ChoiceList& box, const std::string& selected, int list) override;
  ListSettings* Lists() override { return &lists_; }

  int monitorsChanged = 0;
  int busyCount = 0;
  std::vector<std::string> posted;  // "group,command,payload"

 private:
  EngineData& model_;
  ModelListSettings lists_;
  MessageBoxService& messages_;
};

}  // namespace qv
