// TMergeControl: the modal dialog in which an administrator picks the
// record to merge into the record of the window that opened it (a device
// into a device, a user into a user, a domain into a domain). The master
// stays; the dialog lists the candidates of merge_candidates.h as radio
// rows, asks to confirm the pick and leaves its id in MergeTarget. It
// changes nothing itself: the caller sends the "Merge" commit record.
//
// "Merge" is enabled only while a row is checked. A declined confirmation
// resets MergeTarget to 0 and keeps the dialog open; Cancel closes it with
// MergeTarget 0.
//
// MergeDialogChooser wraps the dialog as the windows' merge seam, so tests
// and scripts hand in their own chooser instead.
//
// User-interface thread only; the model outlives the dialog.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "console/framework/row_tree.h"
#include "console/information/merge_candidates.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class EngineData;
class MessageBoxService;
class RowTreeModel;
class RowTreeView;

class TMergeControl : public QDialog {
  Q_OBJECT

 public:
  TMergeControl(int32_t id, QWidget* owner, EngineData& model, MessageBoxService* messages, bool domainMode);
  ~TMergeControl() override;

  bool HasTarget() const { return choices_.hasMaster; }
  int32_t MergeTarget() const { return mergeTarget_; }
  // The master and the candidates' ids, flags and images; the candidates'
  // texts are in the rows (Rows()).
  const MergeChoices& Choices() const { return choices_; }

  // Checks the radio row of the candidate with that id, as a click does;
  // false when no row has it.
  bool CheckCandidate(int32_t id);
  // DoMergeClick.
  void DoMergeClick();

  // ---- controls (tests and the snapshot driver look at them) ----
  QPushButton& MergeButton() { return *doMerge_; }
  QGroupBox& MergeGroupBox() { return *groupBox_; }
  RowTreeView& MergeList() { return *list_; }
  RowTree& Rows() { return tree_; }

 private:
  void FillCandidates();
  // The candidate of the first checked row; null when none is checked.
  const MergeCandidate* CheckedCandidate() const;

  EngineData& model_;
  MessageBoxService* messages_;
  MergeChoices choices_;
  int32_t mergeTarget_ = 0;
  RowTree tree_;
  std::unique_ptr<RowTreeModel> rowModel_;
  QLineEdit* nameCurrent_ = nullptr;
  QLabel* typeIcon_ = nullptr;
  QLabel* mergeType_ = nullptr;
  QLabel* mergeDetails_ = nullptr;
  QGroupBox* groupBox_ = nullptr;
  RowTreeView* list_ = nullptr;
  QPushButton* doMerge_ = nullptr;
};

// The merge seam of a window: runs the dialog modally for the master and
// answers its MergeTarget, none when it ended without one.
using MergeDialogRunner = std::function<std::optional<int32_t>(int32_t masterId)>;
MergeDialogRunner MergeDialogChooser(QWidget* owner, EngineData& model, MessageBoxService* messages, bool domainMode);

}  // namespace qv
