// RowTreeModel: the Qt item model over a RowTree. It copies nothing: every
// role of a cell comes from a callback bound for this tree (RoleFunction),
// asked only for the cells a view paints or a sort compares. The display
// role defaults to the record's caption, second text and extra texts; the
// decoration role of column 0 to the icon of the row's image index
// (ConsoleImage); the check-state role of column 0 comes from the row's
// check type; the
// row-height role (kRowHeightRole) from the row-height callback (by default ListAppearance's
// 24 pixels for a top-level row, 18 below, times the lines of a multi-line
// row).
//
// The model follows the tree through RowTreeObserver: inserts, removals and
// refills arrive as incremental row changes, sorting as one layout change
// with the persistent indexes moved, so selection and expansion survive.
// What the filling code asks of the view (select, show, expand, sort by the
// header) comes out as signals that RowTreeView answers.
//
// The model does not own the tree; the tree must outlive it (or be
// detached first). User-interface thread only.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "console/framework/row_tree.h"

namespace qv {

class RowTreeModel : public QAbstractItemModel, private RowTreeObserver {
  Q_OBJECT

 public:
  using RowId = TreeRowTree::RowId;
  using RoleFunction = std::function<QVariant(RowId row, int column)>;
  // Compares two rows of one sibling list by a column: below 0, 0, above 0.
  using CompareFunction = std::function<int(RowId a, RowId b, int column)>;
  using HeightFunction = std::function<int(RowId row)>;
  // The role under which the view asks a row's height in pixels.
  static constexpr int kRowHeightRole = Qt::UserRole + 1;
  // The row's RowCheckType as an int (column 0), so the view draws radio
  // rows as radio buttons.
  static constexpr int kCheckTypeRole = Qt::UserRole + 2;

  explicit RowTreeModel(RowTree& tree, QObject* parent = nullptr);
  ~RowTreeModel() override;

  RowTree& Tree() { return tree_; }
  void SetHeaders(const QStringList& headers);
  const QStringList& Headers() const { return headers_; }
  // Binds `role` to a callback; an empty callback restores the default.
  void SetRoleFunction(int role, RoleFunction function);
  void SetCompareFunction(CompareFunction compare) { compare_ = std::move(compare); }
  void SetHeightFunction(HeightFunction height) { height_ = std::move(height); }
  // Tells the views that every cell may show another value (for roles
  // computed outside the rows, after their source changed).
  void AllRowsChanged();

  int SortColumn() const { return sortColumn_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }

  RowId RowOf(const QModelIndex& index) const;
  QModelIndex IndexOf(RowId row, int column = 0) const;

  // ---- QAbstractItemModel ----
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 signals:
  void selectRequested(const QModelIndex& index);
  void showRequested(const QModelIndex& index);
  void expandRequested(const QModelIndex& index);
  void headerSortRequested();

 private:
  // RowTreeObserver
  QModelIndex ParentIndex(RowId parent) const;
  void BeginInsertRows(RowId parent, int first, int last) override;
  void EndInsertRows() override;
  void BeginRemoveRows(RowId parent, int first, int last) override;
  void EndRemoveRows() override;
  void RowsChanged(RowId parent, int first, int last) override;
  void BeginReset() override;
  void EndReset() override;
  void BeginLayoutChange() override;
  void EndLayoutChange() override;
  void ShowRow(RowId row) override;
  void SelectRow(RowId row) override;
  void ExpandAll(RowId row) override;
  void SortByHeader() override;

  RowTree& tree_;
  QStringList headers_{QString()};
  std::map<int, RoleFunction> roles_;
  CompareFunction compare_;
  HeightFunction height_;
  QModelIndexList layoutIndexes_;
  std::vector<RowId> layoutRows_;
  int sortColumn_ = 0;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace qv
