#include "console/framework/qt/row_tree_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <vector>

#include "console/framework/qt/plain_text_widgets.h"

namespace qv {
namespace {

// Keeps the style's width and takes the model's row height.
class RowHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QVariant height = index.data(RowTreeModel::kRowHeightRole);
    if (height.isValid()) size.setHeight(height.toInt());
    return size;
  }
  // Radio rows: the item as usual, then a radio button over its check box.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != 0 ||
        index.data(RowTreeModel::kCheckTypeRole).toInt() != static_cast<int>(RowCheckType::kRadio)) {
      return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
    const bool selected = item.state & QStyle::State_Selected;
    painter->fillRect(box, selected ? item.palette.brush(QPalette::Highlight) : item.palette.brush(QPalette::Base));
    QStyleOptionButton radio;
    radio.rect = box;
    radio.palette = item.palette;
    radio.state = QStyle::State_Enabled | (item.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, widget);
  }
};

// Spans the multi-line rows among the rows `first`..`last` under `parent`,
// and with `deep` those among their descendants. Spans set by the window (a
// group's head) are the window's: rows are only ever spanned here.
void SpanMultiLineRows(RowTreeView& view, const QModelIndex& parent, int first, int last, bool deep) {
  RowTreeModel& model = *view.RowModel();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    if (!index.isValid()) continue;
    if (model.Tree().MultiLine(model.RowOf(index)) && !view.isFirstColumnSpanned(row, parent)) {
      view.setFirstColumnSpanned(row, parent, true);
    }
    if (deep) SpanMultiLineRows(view, index, 0, model.rowCount(index) - 1, true);
  }
}

}  // namespace

RowTreeView::RowTreeView(QWidget* parent) : QTreeView(parent) {
  setUniformRowHeights(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setItemDelegate(new RowHeightDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, &RowTreeView::OnHeaderClicked);
}

void RowTreeView::SetRowModel(RowTreeModel* model) {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  setModel(model);
  if (!model) return;
  connect(model, &RowTreeModel::selectRequested, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
  connect(model, &RowTreeModel::showRequested, this, [this](const QModelIndex& index) {
    if (index.isValid()) scrollTo(index);
  });
  connect(model, &RowTreeModel::expandRequested, this, &RowTreeView::ExpandBelow);
  connect(model, &RowTreeModel::headerSortRequested, this, &RowTreeView::SortAsHeader);
  const auto spanAll = [this] { SpanMultiLineRows(*this, QModelIndex(), 0, model_->rowCount() - 1, true); };
  connect(model, &QAbstractItemModel::modelReset, this, spanAll);
  connect(model, &QAbstractItemModel::layoutChanged, this, spanAll);
  connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
    SpanMultiLineRows(*this, parent, first, last, true);
  });
  connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    if (from.isValid() && to.isValid()) SpanMultiLineRows(*this, from.parent(), from.row(), to.row(), false);
  });
  spanAll();
}

QString RowTreeView::FocusedCellText() const {
  const QModelIndex index = currentIndex();
  return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

void RowTreeView::ExpandBelow(const QModelIndex& root) {
  if (model_ == nullptr) return;
  std::vector<QModelIndex> open;
  if (root.isValid()) {
    open.push_back(root);
  } else {
    for (int row = 0; row < model_->rowCount(); ++row) open.push_back(model_->index(row, 0));
  }
  while (!open.empty()) {
    const QModelIndex index = open.back();
    open.pop_back();
    const int rows = model_->rowCount(index);
    if (rows == 0) continue;
    expand(index);
    for (int row = 0; row < rows; ++row) {
      const QModelIndex child = model_->index(row, 0, index);
      if (model_->rowCount(child) > 0) open.push_back(child);
    }
  }
}

QString RowTreeView::CutCellText(const QPoint& position) const {
  const QModelIndex index = indexAt(position);
  if (!index.isValid()) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return {};
  // A head spanning the row has the row's width; a cell its column's.
  QRect cell = visualRect(index);
  if (index.column() == 0 && isFirstColumnSpanned(index.row(), index.parent())) {
    cell.setRight(viewport()->width() - 1);
  }
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = cell;
  const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
  return needed > cell.width() ? text : QString();
}

bool RowTreeView::ShowCutCellToolTip(const QHelpEvent& help, const QString& hint) {
  const QString whole = CutCellText(help.pos());
  if (whole.isEmpty()) return false;
  QToolTip::showText(help.globalPos(), PlainToolTip(hint.isEmpty() ? whole : whole + QLatin1Char('\n') + hint),
                     viewport(), visualRect(indexAt(help.pos())));
  return true;
}

bool RowTreeView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    // The whole text, above the model's hint for the cell if it has one.
    if (ShowCutCellToolTip(*help, indexAt(help->pos()).data(Qt::ToolTipRole).toString())) return true;
  }
  return QTreeView::viewportEvent(event);
}

void RowTreeView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
    emit copyRequested();
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void RowTreeView::OnHeaderClicked(int column) {
  emit headerClicked(column);
  if (!headerSorting_ || !model_) return;
  if (column == sortColumn_) {
    sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  } else {
    sortColumn_ = column;
    sortOrder_ = Qt::AscendingOrder;
  }
  SortAsHeader();
}

void RowTreeView::SortAsHeader() {
  if (!model_ || sortColumn_ < 0) return;
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(sortColumn_, sortOrder_);
  model_->sort(sortColumn_, sortOrder_);
}

}  // namespace qv
