// DropDownList: the list a button drops down (a pop-up), such as the
// devices a test can run against. A click or Enter on a row chooses it: the
// list closes first and then tells the row (`chosen`), so a click's own
// activation never chooses twice. It opens under the button, or above it
// where the room below is too small, always whole on the button's screen
// (a 1366x768 desktop too): DropDownGeometry says where.
//
// The list takes any model; rows are measured as one (uniform sizes), so a
// list of tens of thousands of names opens at once.
//
// User-interface thread only.
#pragma once

#include <QListView>
#include <QRect>
#include <QSize>

namespace qv {

// Where a list of `size` dropped from the button at `anchor` (global
// coordinates) goes on a screen whose free area is `area`: left edges
// aligned, moved left where it would pass the right edge, below the button
// or above it where that room is the larger, and cut to the room where
// neither holds it whole.
QRect DropDownGeometry(const QRect& anchor, QSize size, const QRect& area);

class DropDownList : public QListView {
  Q_OBJECT

 public:
  explicit DropDownList(QWidget* parent);

  // Shows the list at `size` under (or over) `anchor`, on its screen.
  void DropFrom(const QWidget& anchor, QSize size);

 signals:
  // A row was chosen; the list is closed by then.
  void chosen(int row);
};

}  // namespace qv
