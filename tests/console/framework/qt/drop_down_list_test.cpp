#include "console/framework/qt/drop_down_list.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTest>
#include <vector>

namespace qv {
namespace {

// Where a 200 x 300 list dropped from a 20 x 20 button goes on a 1366 x 768
// desktop: always whole on it, or as much as the larger room holds.
TEST(DropDownListTest, TheListOpensWholeOnTheScreenWhereverItsButtonIs) {
  const QRect desktop(0, 0, 1366, 768);
  const struct {
    const char* what;
    QRect button;
    QSize size;
    QRect placed;
  } cases[] = {
      {"room below", {100, 100, 20, 20}, {200, 300}, {100, 120, 200, 300}},
      {"near the bottom: above", {100, 700, 20, 20}, {200, 300}, {100, 400, 200, 300}},
      {"near the right edge: moved left", {1300, 100, 20, 20}, {200, 300}, {1166, 120, 200, 300}},
      {"taller than either room: the larger, above", {100, 380, 20, 20}, {200, 600}, {100, 0, 200, 380}},
      {"taller than either room: the larger, below", {100, 300, 20, 20}, {200, 600}, {100, 320, 200, 448}},
      {"wider than the desktop", {100, 100, 20, 20}, {2000, 100}, {0, 120, 1366, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect placed = DropDownGeometry(c.button, c.size, desktop);
    EXPECT_EQ(placed, c.placed);
    EXPECT_TRUE(desktop.contains(placed));
    EXPECT_FALSE(placed.intersects(c.button));
  }
}

// A click and Enter each choose a row once, after the list closed; the
// list placed from a button low on the screen stays on it.
TEST(DropDownListTest, AClickOrEnterChoosesOnce) {
  QWidget window;
  auto* button = new QPushButton(QStringLiteral("v"), &window);
  window.setGeometry(100, 600, 300, 160);
  button->setGeometry(10, 130, 20, 20);
  window.show();
  DropDownList list(&window);
  list.setModel(new QStringListModel({"pc-01", "pc-02", "pc-03"}, &list));
  std::vector<std::pair<int, bool>> chosen;  // the row, and whether the list was still shown
  QObject::connect(&list, &DropDownList::chosen, &list, [&](int row) { chosen.emplace_back(row, list.isVisible()); });

  list.DropFrom(*button, QSize(200, 300));
  ASSERT_TRUE(list.isVisible());
  EXPECT_TRUE(button->screen()->availableGeometry().contains(list.geometry()));
  const QRect second = list.visualRect(list.model()->index(1, 0));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
  // Where the style activates on a single click, the activation follows
  // the click: the list is closed by then and chooses nothing more.
  emit list.activated(list.model()->index(1, 0));
  EXPECT_EQ(chosen, (std::vector<std::pair<int, bool>>{{1, false}}));

  list.DropFrom(*button, QSize(200, 300));
  list.setCurrentIndex(list.model()->index(2, 0));
  QTest::keyClick(&list, Qt::Key_Return);
  EXPECT_EQ(chosen, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}}));
  EXPECT_FALSE(list.isVisible());
}

}  // namespace
}  // namespace qv
