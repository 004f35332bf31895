// The main window's monitor page, its summary tree and its event page on the
// console's row trees: each list is a RowTree with its RowTreeModel, filled
// by FillMonitorList and FillEventList. The monitor page switches between
// the matrix (at start) and the list view; the matrix paints "Error" cells
// red and bold. The matrix's monitor cells are not stored in its rows: the
// display, colour and font roles, the sort and MonitorTexts (for copies)
// compute them from the last fill's MonitorMatrixCells. The page status
// texts and the columns come from the fills.
//
// The main window owns one MainWindowLists and binds the three models to its
// views. User-interface thread only.
#pragma once

#include <QStringList>
#include <memory>
#include <string>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/row_tree.h"
#include "console/framework/row_tree_export.h"
#include "console/main_window/event_list_fill.h"
#include "console/main_window/monitor_list_fill.h"

namespace qv {

class EngineData;
class NewsList;

class MainWindowLists {
 public:
  MainWindowLists();
  ~MainWindowLists();

  // ---- monitor page ----
  // "List view" / "Matrix view": the caption the view button offers.
  bool MatrixView() const { return matrix_; }
  std::string ViewButtonCaption() const { return matrix_ ? "List view" : "Matrix view"; }
  // The button's click: the other view, filled again.
  void ToggleView(EngineData& model, const MonitorListFilter& filter, int treeWidth);
  void FillMonitors(EngineData& model, const MonitorListFilter& filter, int treeWidth);
  const MonitorListFill& LastMonitorFill() const { return monitorFill_; }
  RowTree& MonitorTree() { return monitorTree_; }
  RowTreeModel& MonitorModel() { return monitorModel_; }
  RowTree& SummaryTree() { return summaryTree_; }
  RowTreeModel& SummaryModel() { return summaryModel_; }
  std::vector<int> MonitorColumnWidths() const;
  // The monitor page's cell texts as the view shows them (for copies).
  RowTextFunction MonitorTexts() const;

  // ---- event page ----
  // False when the feed was busy (the list is left as it was).
  bool FillEvents(NewsList& feed, const EngineData* model, const EventListFilter& filter);
  const EventListFill& LastEventFill() const { return eventFill_; }
  RowTree& EventTree() { return eventTree_; }
  RowTreeModel& EventModel() { return eventModel_; }

 private:
  bool matrix_ = true;
  RowTree monitorTree_;
  RowTreeModel monitorModel_{monitorTree_};
  RowTree summaryTree_;
  RowTreeModel summaryModel_{summaryTree_};
  RowTree eventTree_;
  RowTreeModel eventModel_{eventTree_};
  std::string MonitorText(RowTreeModel::RowId row, int column) const;

  MonitorListFill monitorFill_;
  EventListFill eventFill_;
};

}  // namespace qv
