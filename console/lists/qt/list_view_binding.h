// ListViewBinding: a list's row model bound to the list view handler by its
// list kind (list_kinds.h). Texts, fonts, colours and backgrounds come from
// the handler's widget-free answers, resolved through ListAppearance; the
// model's sort uses the kind's comparison. Record lists sort with one key
// per row (SortRecords), which the header click of their view calls.
//
// The binding keeps what its callbacks read (column tags, the tree's tag,
// the selection test); it must outlive the model's use of them. The model,
// tree and handler are not owned. User-interface thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "console/framework/list_appearance.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/lists/list_columns.h"
#include "console/lists/list_kinds.h"
#include "console/lists/v_list_view_handler.h"

class QAbstractItemView;

namespace qv {

class RowTreeView;

class ListViewBinding {
 public:
  using RowId = TreeRowTree::RowId;

  // Binds the model's roles and comparison for the kind.
  ListViewBinding(RowTreeModel& model, VListViewHandler& handler, int listKind);
  // Binds the model anew for another kind (a record list showing plain
  // rows for a while); Tags, tree Tag and sort stay. An attached view's
  // header clicks sort only while the kind sorts records.
  void SetKind(int listKind);

  // The Tag of every column: a column code for record lists, a typed sort
  // kind in bits 16-30 for typed lists.
  void SetColumnTags(std::vector<std::uint32_t> tags) { state_->tags = std::move(tags); }
  // The tree's Tag (CompareRows' mode).
  void SetTreeTag(int tag) { state_->treeTag = tag; }
  // Whether a row is selected in a tree that has the focus (white text).
  void SetSelectedInFocus(std::function<bool(RowId)> test) { state_->selectedInFocus = std::move(test); }

  // Sorts a record list by the column with one key per row and remembers
  // the column and direction for the next fill.
  void SortRecords(int column, SortDirection direction);
  ListSort CurrentSort() const;
  // Lets the view's header clicks sort by the handler's direction rule.
  void AttachView(RowTreeView& view);
  // Removes every row and column, then gives the model and the view the
  // columns (captions, widths) and the binding their Tags; column 0 becomes
  // the sort column.
  void SetupColumns(RowTreeView& view, const std::vector<ListColumn>& columns);
  // Marks every row of the view as not selected without selection signals,
  // and repaints it.
  static void ClearSelection(QAbstractItemView& view);

  // What the paint handlers' answers become.
  static QColor Colour(const CellColour& colour, const ListAppearance& appearance);
  static std::optional<QColor> Background(const CellBackground& background, const ListAppearance& appearance);
  static std::optional<QFont> Font(const CellFont& font);

 private:
  struct State {
    std::vector<std::uint32_t> tags;
    int treeTag = 0;
    std::function<bool(RowId)> selectedInFocus;
    ListAppearance appearance;
    int sortColumn = 0;
    SortDirection direction = SortDirection::kAscending;
  };
  std::uint32_t Tag(int column) const;
  void Bind();

  RowTreeModel& model_;
  VListViewHandler& handler_;
  ListKindEntry entry_;
  std::shared_ptr<State> state_;
};

}  // namespace qv
