#include "console/framework/qt/row_pop_up.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

// Four rows "a" to "d" in a tree with two columns, the first current and
// selected, with a pop-up menu that notes what was selected when it opened.
class RowPopUpTest : public ::testing::Test {
 protected:
  RowPopUpTest() {
    for (const char* name : {"a", "b", "c", "d"}) {
      model.appendRow({new QStandardItem(QString::fromLatin1(name)), new QStandardItem(QStringLiteral("x"))});
    }
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.resize(300, 300);
    view.show();
    Select({0});
    QObject::connect(&view, &QWidget::customContextMenuRequested, &view, [this](const QPoint&) {
      atMenu = Selected();
      currentAtMenu = view.currentIndex().row();
    });
  }

  void Select(const std::vector<int>& rows) {
    view.selectionModel()->clear();
    for (const int row : rows) {
      view.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!rows.empty()) view.selectionModel()->setCurrentIndex(model.index(rows.front(), 0), QItemSelectionModel::NoUpdate);
  }
  std::vector<int> Selected() const {
    std::vector<int> rows;
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // A context-menu request as the desktop sends it, without a press before
  // it, at `row`'s second column (below the rows for -1).
  void Request(int row, QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
    const QPoint at = row >= 0 ? view.visualRect(model.index(row, 1)).center() : QPoint(10, view.viewport()->height() - 5);
    QContextMenuEvent event(reason, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
  }

  QStandardItemModel model;
  QTreeView view;
  std::vector<int> atMenu{-2};
  int currentAtMenu = -2;
};

// Where the right-click lands, and what the menu then acts on.
TEST_F(RowPopUpTest, ARightClickChoosesItsRowBeforeTheMenuOpens) {
  const struct {
    const char* what;
    QAbstractItemView::SelectionMode mode;
    std::vector<int> before;
    int clicked;
    std::vector<int> selected;  // when the menu opens
    int current;
  } cases[] = {
      {"another row", QAbstractItemView::SingleSelection, {0}, 2, {2}, 2},
      {"another row of several", QAbstractItemView::ExtendedSelection, {0, 1}, 3, {3}, 3},
      {"one of the selected rows", QAbstractItemView::ExtendedSelection, {0, 1, 3}, 3, {0, 1, 3}, 3},
      {"below the rows", QAbstractItemView::ExtendedSelection, {0, 1}, -1, {}, -1},
  };
  std::vector<QModelIndex> told;
  RowPopUp::Attach(view, Qt::CustomContextMenu, [&told](const QModelIndex& index) { told.push_back(index); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view.setSelectionMode(c.mode);
    Select(c.before);
    told.clear();
    Request(c.clicked);
    EXPECT_EQ(atMenu, c.selected);
    EXPECT_EQ(currentAtMenu, c.current);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].row(), c.clicked);
  }
}

// Opened from the keyboard, the menu acts on the row the keys chose, the
// current one: a current row that is not selected (Ctrl and the arrows
// moved away from the selection) becomes the chosen one, as a right-click's
// row does; a selected current row keeps the selection as it is. Before,
// the menu acted on the selection the keys had left.
TEST_F(RowPopUpTest, AKeyboardRequestChoosesTheCurrentRow) {
  const struct {
    const char* what;
    std::vector<int> before;
    int current;                // -1: none
    std::vector<int> selected;  // when the menu opens
  } cases[] = {
      {"the current row selected", {0}, 0, {0}},
      {"the current row among several selected", {0, 1, 3}, 3, {0, 1, 3}},
      {"the keys moved away from the selection", {0, 1}, 2, {2}},
      {"no current row", {}, -1, {}},
  };
  int told = 0;
  RowPopUp::Attach(view, Qt::CustomContextMenu, [&told](const QModelIndex&) { ++told; });
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The Menu key's request reaches the view, which has the focus; the
  // helper's own (Shift+F10) the viewport.
  const std::pair<const char*, std::function<void()>> keys[] = {
      {"Menu key",
       [this] {
         QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), view.mapToGlobal(QPoint(5, 5)));
         QApplication::sendEvent(&view, &menuKey);
       }},
      {"Shift+F10", [this] { QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier); }},
  };
  for (const auto& [key, press] : keys) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(key) + ": " + c.what);
      Select(c.before);
      if (c.current >= 0) {
        view.selectionModel()->setCurrentIndex(model.index(c.current, 0), QItemSelectionModel::NoUpdate);
      } else {
        view.selectionModel()->clearCurrentIndex();
      }
      atMenu = {-2};
      press();
      EXPECT_EQ(atMenu, c.selected);
      EXPECT_EQ(currentAtMenu, c.current);
    }
  }
  EXPECT_EQ(told, 0) << "a window that keeps its own note follows the current row";
}

// Shift+F10 opens the menu as the Menu key does: over the current row (the
// last one, scrolled to when out of sight), the selection left alone.
TEST_F(RowPopUpTest, ShiftF10OpensTheMenuOverTheCurrentRow) {
  int told = 0;
  RowPopUp::Attach(view, Qt::CustomContextMenu, [&told](const QModelIndex&) { ++told; });
  QModelIndex at;
  QObject::connect(&view, &QWidget::customContextMenuRequested, &view,
                   [&](const QPoint& position) { at = view.indexAt(position); });
  view.resize(300, 60);
  Select({0, 3});
  view.selectionModel()->setCurrentIndex(model.index(3, 0), QItemSelectionModel::NoUpdate);
  QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(at.row(), 3);
  EXPECT_EQ(atMenu, (std::vector<int>{0, 3}));
  EXPECT_EQ(currentAtMenu, 3);
  EXPECT_EQ(told, 0);
  // F10 alone opens nothing.
  atMenu = {-2};
  QTest::keyClick(&view, Qt::Key_F10);
  EXPECT_EQ(atMenu, std::vector<int>{-2});
}

// Attach sets the policy and keeps one helper however often it is called;
// a view without it has none.
TEST_F(RowPopUpTest, AttachSetsThePolicyAndKeepsOneHelper) {
  EXPECT_EQ(RowPopUp::Of(view), nullptr);
  RowPopUp& first = RowPopUp::Attach(view, Qt::ActionsContextMenu);
  EXPECT_EQ(view.contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_EQ(&RowPopUp::Attach(view, Qt::ActionsContextMenu), &first);
  EXPECT_EQ(RowPopUp::Of(view), &first);
  EXPECT_EQ(view.findChildren<RowPopUp*>().size(), 1);
}

}  // namespace
}  // namespace qv
