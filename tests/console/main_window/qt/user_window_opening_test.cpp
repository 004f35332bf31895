// The ways a user reaches a user's information window from the main window,
// each through the main window's own ticks: a double click and Enter in the
// user list, the pop-up's "More information", and order {2, 3, id}.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/user_pages.h"
#include "console/main_window/master_pages.h"
#include "console/main_window/popup_commands.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/main_window_popup.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class UserWindowOpeningTest : public test::MainWindowFixture {
 protected:
  UserWindowOpeningTest() : MainWindowFixture("user-window-opening-test") {}
  auto Mounted() {
    test::DatabaseBuilder builder;
    builder.settings.scansPerformed = 1;
    builder.settings.lastScanTimeTag = TimeTag::Pack(DateTime::Now());
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(4, "anna", 0, 0xFFFE));
    builder.AddNode(test::MakeNode(5, "bert", 0, 0xFFFE));
    return MountedWindow(builder);
  }
  std::vector<TUserInformation*> Windows(TQuorvantis& window) { return OpenWindowsOf<TUserInformation>(window, 2); }
  // Users are grouped by domain ("[local users]"): the row is a child.
  void Select(TQuorvantis& window, const QString& caption) {
    RowTreeView& view = *window.Lists().View(ListPages::kUsers);
    QAbstractItemModel& model = *view.model();
    for (int g = 0; g < model.rowCount(); ++g) {
      const QModelIndex group = model.index(g, 0);
      for (int i = 0; i < model.rowCount(group); ++i) {
        const QModelIndex index = model.index(i, 0, group);
        if (index.data().toString() != caption) continue;
        view.selectionModel()->setCurrentIndex(index,
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
      }
    }
    ADD_FAILURE() << "no row " << caption.toStdString();
  }
  void ExpectOpen(TQuorvantis& window, const char* name) {
    window.Tick();
    const std::vector<TUserInformation*> open = Windows(window);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0]->isVisible());
    EXPECT_EQ(open[0]->windowTitle().toStdString(), name);
  }
};

TEST_F(UserWindowOpeningTest, EveryWayToAUserOpensItsWindow) {
  const auto window = Mounted();
  ListPages& lists = window->Lists();
  window->MasterPanel().setCurrentIndex(kUsersPage);

  Select(*window, "anna");
  lists.DoubleClick(ListPages::kUsers);
  ExpectOpen(*window, "anna");
  Select(*window, "bert");
  QTest::keyClick(lists.View(ListPages::kUsers), Qt::Key_Return);
  ExpectOpen(*window, "bert");
  Select(*window, "anna");
  lists.PreparePopUp();
  ASSERT_TRUE(lists.PopUp().Item(kPopMoreInformation)->isVisible());
  lists.PopUp().Item(kPopMoreInformation)->trigger();
  ExpectOpen(*window, "anna");
  window->Core().MainRecord().Post(2, 3, 5, 0);
  ExpectOpen(*window, "bert");
  ASSERT_TRUE(Windows(*window)[0]->SelectPage(kUserPageSettings));
  window->Tick();
  EXPECT_TRUE(window->BusyNow());

  // Closing on an editable page gives the count back.
  Windows(*window)[0]->close();
  window->Tick();
  window->Tick();
  EXPECT_TRUE(Windows(*window).empty());
  EXPECT_FALSE(window->BusyNow());
}

}  // namespace
}  // namespace qv
