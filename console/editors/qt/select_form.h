// TSelectForm: the console's check-list dialog over SelectList (see
// console/editors/select_list.h for the modes and results).
//
// A caller hands it the model, the mode word, the capacity and the context
// (and, for modes 10 and 11, the stored list of the console settings), runs
// it modally and reads the results after OK:
//
//   qv::TSelectForm form(this, model, qv::kSelectMonitors | qv::kSelectDeviceKinds,
//                        qv::kNodeMonitorListSize, {.node = device});
//   if (form.exec() == QDialog::Accepted) {
//     const qv::SelectResult& chosen = form.Result();  // Ids(), Pairs(), Ports()
//   }
//
// OK runs OkButtonClick (SelectList::Ok) before the dialog closes; Cancel
// leaves the results empty and, in modes 10 and 11, the stored list as it
// was. The monitor editor embeds the list and the option box of a port-mode
// form in its own page (TakeListWidgets) and calls OkButtonClick itself.
//
// User-interface thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/editors/select_list.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv {

class ListViewBinding;
class RowTreeModel;
class RowTreeView;
class VListViewHandler;

class TSelectForm : public QDialog {
  Q_OBJECT

 public:
  TSelectForm(QWidget* owner, EngineData* model, std::uint32_t modeWord, std::uint32_t capacity,
              SelectContext context, std::vector<std::string>* storedList = nullptr);
  // Over a list the caller owns (the monitor editor's port list); the list
  // is not filled again here.
  TSelectForm(QWidget* owner, SelectList& list);
  ~TSelectForm() override;

  SelectList& List() { return list_; }
  const SelectResult& Result() const { return list_.Result(); }
  RowTreeView& Tree() { return *tree_; }

  // Builds the result of the mode (the OK button runs it before closing).
  void OkButtonClick();
  // Port mode: the spin's value added (or its row checked).
  void AddPortNumberClick();
  // Deletes the first selected row (editable lists).
  void Button1Click();
  // Refills the port list for another monitor's port section.
  int FillPorts(MonitorPortSetup* ports);
  // The list was filled from outside: columns, expansion and status anew.
  void Refresh();
  // Rewrites both panels from the list's status.
  void ShowStatus();

  QGroupBox& PickPortBox() { return *pickPortBox_; }
  QGroupBox& OptionBox() { return *optionBox_; }
  // Hides OK and Cancel (a list embedded in another window).
  void HideButtons();
  QSpinBox& PortNumber() { return *portNumber_; }
  QLabel& Panel(int index) { return *panels_[index == 0 ? 0 : 1]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Model;
  void Build();
  void ApplyColumns();
  void ApplyExpansion();

  std::unique_ptr<SelectList> ownList_;
  SelectList& list_;
  std::unique_ptr<VListViewHandler> handler_;
  std::unique_ptr<Model> model_;
  std::unique_ptr<ListViewBinding> binding_;
  QGroupBox* pickPortBox_ = nullptr;
  QGroupBox* optionBox_ = nullptr;
  RowTreeView* tree_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QSpinBox* portNumber_ = nullptr;
  QLabel* portLabel_ = nullptr;
  QPushButton* addPortButton_ = nullptr;
  QLabel* panels_[2] = {nullptr, nullptr};
};

}  // namespace qv
