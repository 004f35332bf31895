// RowTreeView: the console's tree list over a RowTreeModel. Rows take the
// height the model gives them (RowTreeModel::kRowHeightRole), so multi-line
// rows and the taller top-level rows paint as the lists expect; the view
// scrolls per item, so its scroll range never asks every row's height. A
// click on a header section sorts by that column (a second click on the same
// section turns the order round) and is reported with headerClicked. The
// model's requests (select, show, expand, sort by the header) are answered
// here. A cell whose column cuts its text (a long name, a group's head)
// shows the whole text as its tooltip, as plain text, above the model's own
// tooltip for the cell if it has one. A multi-line row (a monitor's
// summary, an event's details) spans the row's whole width: its text is
// never cut to the first column.
//
// User-interface thread only.
#pragma once

#include <QTreeView>

class QHelpEvent;

#include "console/framework/qt/row_tree_model.h"

namespace qv {

class RowTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit RowTreeView(QWidget* parent = nullptr);

  // Sets the model (not owned) and binds its requests.
  void SetRowModel(RowTreeModel* model);
  RowTreeModel* RowModel() const { return model_; }
  // Sorting by header clicks, on (the default) or off.
  void SetHeaderSorting(bool on) { headerSorting_ = on; }
  // The text of the focused cell ("" when none).
  QString FocusedCellText() const;
  // The whole text of the cell at `position` (in the viewport) when its
  // column cuts it; "" otherwise.
  QString CutCellText(const QPoint& position) const;
  // Shows the whole text of the cut cell under `help` as a plain-text
  // tooltip, with `hint` below it when not empty; false (nothing shown)
  // when the cell there is not cut. A window that answers the viewport's
  // tooltips itself calls this first.
  bool ShowCutCellToolTip(const QHelpEvent& help, const QString& hint);
  // Expands `root` (every row when invalid) and every row below it that has
  // children. Leaves are left alone: a view keeps a persistent index per
  // expanded row, and the model walks them all at every insertion and
  // removal, so expanded leaves would make each change of a large list cost
  // as much as the whole list.
  void ExpandBelow(const QModelIndex& root);

 signals:
  void headerClicked(int column);
  // Ctrl+C in the list; the window decides what goes to the clipboard.
  void copyRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void OnHeaderClicked(int column);
  void SortAsHeader();

  RowTreeModel* model_ = nullptr;
  bool headerSorting_ = true;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace qv
