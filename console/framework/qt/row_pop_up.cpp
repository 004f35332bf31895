#include "console/framework/qt/row_pop_up.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>
#include <utility>

namespace qv {

RowPopUp::RowPopUp(QAbstractItemView& view, Chosen chosen) : QObject(&view), view_(view), chosen_(std::move(chosen)) {
  view.viewport()->installEventFilter(this);
  view.installEventFilter(this);  // Shift+F10 reaches the view, which has the focus
}

RowPopUp& RowPopUp::Attach(QAbstractItemView& view, Qt::ContextMenuPolicy policy, Chosen chosen) {
  view.setContextMenuPolicy(policy);
  RowPopUp* popUp = Of(view);
  if (popUp == nullptr) return *new RowPopUp(view, std::move(chosen));
  if (chosen) popUp->chosen_ = std::move(chosen);
  return *popUp;
}

RowPopUp* RowPopUp::Of(const QAbstractItemView& view) {
  return view.findChild<RowPopUp*>(QString(), Qt::FindDirectChildrenOnly);
}

namespace {

// Makes `index` the current and only selected row, unless it is selected
// already (one of several selected rows: they all stay chosen).
void ChooseRow(QAbstractItemView& view, QItemSelectionModel& selection, const QModelIndex& index) {
  if (!selection.isSelected(index)) {
    QItemSelectionModel::SelectionFlags select = QItemSelectionModel::NoUpdate;
    if (view.selectionMode() != QAbstractItemView::NoSelection && (index.flags() & Qt::ItemIsSelectable) != 0) {
      select = QItemSelectionModel::ClearAndSelect;
      if (view.selectionBehavior() == QAbstractItemView::SelectRows) select |= QItemSelectionModel::Rows;
      if (view.selectionBehavior() == QAbstractItemView::SelectColumns) select |= QItemSelectionModel::Columns;
    } else {
      selection.clearSelection();
    }
    selection.setCurrentIndex(index, select);
  } else if (selection.currentIndex() != index) {
    selection.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  }
}

}  // namespace

void RowPopUp::ChooseRowAt(const QPoint& position) {
  const QModelIndex index = view_.indexAt(position);
  if (QItemSelectionModel* selection = view_.selectionModel()) {
    if (!index.isValid()) {
      selection->clear();  // nothing under the mouse: the menu acts on no row
    } else {
      ChooseRow(view_, *selection, index);
    }
  }
  if (chosen_) chosen_(index);
}

void RowPopUp::ChooseCurrentRow() {
  QItemSelectionModel* selection = view_.selectionModel();
  if (selection == nullptr || !selection->currentIndex().isValid()) return;
  ChooseRow(view_, *selection, selection->currentIndex());
}

void RowPopUp::OpenAtCurrentRow() {
  const QModelIndex current = view_.currentIndex();
  QPoint at;
  if (current.isValid()) {
    view_.scrollTo(current);
    const QRect row = view_.visualRect(current);
    // The row's start, where its text is, kept inside the viewport.
    at = QPoint(std::clamp(row.left() + 8, 0, std::max(0, view_.viewport()->width() - 1)), row.center().y());
  }
  QContextMenuEvent request(QContextMenuEvent::Keyboard, at, view_.viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(view_.viewport(), &request);
}

bool RowPopUp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &view_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::ContextMenuPolicy policy = view_.contextMenuPolicy();
    if (key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier &&
        (policy == Qt::CustomContextMenu || policy == Qt::ActionsContextMenu)) {
      OpenAtCurrentRow();
      return true;
    }
    return false;
  }
  // The type first: the view is no scroll area any more while it is being
  // destroyed, and events still reach this filter then. The Menu key's
  // request reaches the view, which has the focus; a mouse's and
  // Shift+F10's reach the viewport.
  if (event->type() != QEvent::ContextMenu) return false;
  const auto* request = static_cast<const QContextMenuEvent*>(event);
  const Qt::ContextMenuPolicy policy = view_.contextMenuPolicy();
  if (policy != Qt::CustomContextMenu && policy != Qt::ActionsContextMenu) return false;
  if (request->reason() == QContextMenuEvent::Keyboard) {
    if (watched == &view_ || watched == view_.viewport()) ChooseCurrentRow();
  } else if (watched != &view_ && watched == view_.viewport()) {
    ChooseRowAt(request->pos());
  }
  return false;  // the menu opens as the view's policy says
}

}  // namespace qv
