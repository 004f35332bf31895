#include "console/main_window/qt/main_list_delegate.h"

#include "console/framework/list_appearance.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/row_tree.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

MainListDelegate::MainListDelegate(const RowTree& tree, const RowTreeModel& model, BackgroundOf background,
                                   QObject* parent)
    : QStyledItemDelegate(parent), tree_(tree), model_(model), background_(std::move(background)) {}

QSize MainListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  const QVariant height = index.data(RowTreeModel::kRowHeightRole);
  if (height.isValid()) size.setHeight(height.toInt());
  return size;
}

void MainListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const TreeRowRecord* row = tree_.Row(model_.RowOf(index));
  if (row == nullptr || !background_) return;
  static const ListAppearance appearance;
  const std::optional<CellBackground> background = background_(*row);
  const std::optional<QColor> colour =
      background ? ListViewBinding::Background(*background, appearance) : std::nullopt;
  option->backgroundBrush = colour ? QBrush(*colour, Qt::SolidPattern) : QBrush();
}

}  // namespace qv
