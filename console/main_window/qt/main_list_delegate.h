// MainListDelegate: the item delegate of the main window's lists, which
// paints each cell's background as the information pane decides it from the
// setting "FormatMainBackground" (over the model's own background), and
// keeps the row heights the list's model gives (RowTreeModel's row-height
// role).
//
// The tree and model are not owned and must outlive the delegate.
// User-interface thread only.
#pragma once

#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "common/presentation/tree_rows.h"

namespace qv {

class RowTree;
class RowTreeModel;
struct CellBackground;

class MainListDelegate : public QStyledItemDelegate {
 public:
  // The background of a cell of the row; nullopt: the list's own.
  using BackgroundOf = std::function<std::optional<CellBackground>(const TreeRowRecord& row)>;

  MainListDelegate(const RowTree& tree, const RowTreeModel& model, BackgroundOf background, QObject* parent);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // From now on the model's own backgrounds (the chooser of the backgrounds
  // is going away).
  void Detach() { background_ = nullptr; }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  const RowTree& tree_;
  const RowTreeModel& model_;
  BackgroundOf background_;
};

}  // namespace qv
