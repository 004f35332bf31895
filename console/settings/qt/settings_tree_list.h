// SettingsTreeList: the widget of a settings list that its page draws as a
// tree (SettingsControl::tree). It shows the page's rows through a
// RowTreeModel: the record's caption and second text as two columns, bold
// and italic rows from the font bits, the text colour of the row's colour
// group (group 4 red for an error), the row's image in the first column and
// the page's hint of the row as its tool tip.
// Every group is shown expanded, also after the page filled its rows again.
//
// The user's choice goes back as the page's list control takes it: the
// current row's index counted depth first (the index of its text in the
// control's `choices`), a double click as a press of the control; Ctrl+C
// copies the focused cell.
//
// The view shares the rows with the page, so it may outlive the page.
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/settings/qt/settings_page_widget.h"

namespace qv {

class SettingsTreeList : public RowTreeView {
  Q_OBJECT

 public:
  SettingsTreeList(const SettingsControl& control, const SettingsPageInput& input, QWidget* parent);
  ~SettingsTreeList() override;

  // Shows the control's selected row and expands every group.
  void ShowControl(const SettingsControl& control);
  RowTreeModel& Model() { return model_; }

 private:
  // The row's index counted depth first; -1 for none.
  int IndexOfRow(RowTree::RowId row) const;

  std::shared_ptr<RowTree> rows_;
  RowTreeModel model_;
  std::string name_;
  std::vector<std::string> hints_;  // the page's row hints as last shown
  int changing_ = 0;  // the rows are being changed
};

}  // namespace qv
