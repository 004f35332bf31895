// ToolResultList: the result tree of a query tool window (ping and port
// scan, SNMP and WMI browsers): a RowTree shown by a RowTreeView through
// the list view handler (icons, texts, header sorting, Ctrl+C on a cell),
// its columns, and the copies of its rows as tab-separated text or as an
// HTML table, every cell escaped.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/row_tree.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/list_columns.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

class ClientSetupData;
class ListViewBinding;
struct TovaActiveEditor;

class ToolResultList {
 public:
  ToolResultList(TovaActiveEditor& entry, ClientSetupData& settings, QWidget& parent, const char* name);
  ~ToolResultList();

  RowTree& Tree() { return tree_; }
  RowTreeView& View() { return *view_; }
  void SetColumns(const std::vector<ListColumn>& columns);
  const std::vector<std::string>& Headers() const { return headers_; }
  // The rows, each cell as the list shows it.
  std::string AsText() const;
  std::string AsHtmlTable() const;
  // Caption-only rows below the top span the row; call after a fill.
  void SpanCaptionRows();
  // The rows as ToolRowLines gives them.
  std::vector<std::string> RowLines() const;
  // Header sorts order sibling rows by `order` (below 0, 0, above 0 for
  // two records and the column) instead of the list kind's comparison.
  void SetRowOrder(std::function<int(const TreeRowRecord&, const TreeRowRecord&, int)> order);
  // Sorts the rows again by the header the user last clicked, if any: after
  // a fill, so that new rows keep the order the user chose.
  void SortAgain();
  // The record of the row at `index`; null for none.
  const TreeRowRecord* RowAt(const QModelIndex& index) const;

  // An item of the list's pop-up menu (a right click); `run` is called when
  // it is chosen. With `submenu` the item opens that menu instead.
  QAction* AddPopupItem(const QString& text, std::function<void()> run, QMenu* submenu = nullptr);
  // "Collapse" and "Expand": the whole tree.
  void AddCollapseExpand();

 private:
  std::string Cell(TreeRowTree::RowId row, int column) const;

  ClientListSettings listSettings_;
  VListViewHandler handler_;
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  std::vector<std::string> headers_;
};

}  // namespace qv
