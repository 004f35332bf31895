// RowPopUp: a list's pop-up menu acts on the row the user chose. Attached
// to an item view, it watches the context-menu requests of the view's
// viewport. One made with the mouse first chooses the row under the mouse:
// the row becomes the current one and the only selected one (a row already
// among several selected keeps that selection, so the menu acts on all of
// them; a click below the last row leaves no row chosen); then the window
// hears of it (`chosen`, for a window that keeps its own note of the
// selected row), and only then does the menu open, as the view's policy
// says: CustomContextMenu emits customContextMenuRequested, which the window
// answers with its menu; ActionsContextMenu shows the view's actions.
//
// A request from the keyboard (the Menu key, Shift+F10) acts on the row
// the keys chose, the current one: a current row that is not selected (the
// keys moved away from the selection, with Ctrl held, or a refill took the
// selected row) becomes the only selected one, as a right-click's row does;
// a current row among several selected keeps them all; without a current
// row the selection stays. Shift+F10 opens the same menu as the Menu key
// does, over the current row: the helper sends the viewport a keyboard
// context-menu event at that row's place (the viewport's top left without
// one), and the menu then opens through the same path.
//
// A window that keeps its own note of the chosen row follows the view's
// current row (currentChanged), so that a click, the keys and a right-click
// all choose it.
//
// Every list of the console with a pop-up menu is given it through Attach,
// which sets the view's policy (the tree test holds the console to that).
//
// User-interface thread only.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <functional>

class QAbstractItemView;
class QPoint;

namespace qv {

class RowPopUp : public QObject {
  Q_OBJECT

 public:
  // Told the row a right-click chose before the menu opens; an invalid
  // index when it hit no row.
  using Chosen = std::function<void(const QModelIndex& index)>;

  // Gives `view` its pop-up menu: sets `policy` (Qt::CustomContextMenu or
  // Qt::ActionsContextMenu) and attaches the helper, which the view owns.
  // A second call on the same view keeps its helper and takes the new
  // `chosen` when one is given.
  static RowPopUp& Attach(QAbstractItemView& view, Qt::ContextMenuPolicy policy, Chosen chosen = {});
  // The helper attached to `view`; null when none is.
  static RowPopUp* Of(const QAbstractItemView& view);

  // What a right-click at `position` (in the viewport) does before the
  // menu opens.
  void ChooseRowAt(const QPoint& position);
  // What a request from the keyboard does before the menu opens.
  void ChooseCurrentRow();
  // Opens the menu from the keyboard over the current row (Shift+F10).
  void OpenAtCurrentRow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RowPopUp(QAbstractItemView& view, Chosen chosen);

  QAbstractItemView& view_;
  Chosen chosen_;
};

}  // namespace qv
