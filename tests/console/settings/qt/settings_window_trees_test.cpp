// The settings window's three tree lists, through the window: the field
// chooser's Available list groups each column under its bold category row
// (a double click on a column adds it, the Selected list shows its
// category beside it), the database information draws its groups as bold
// rows with their values beneath ("Cache" under "Engine information"),
// and the service status shows a bold row per service with its state
// image over its details, an error row in red, rebuilt every second
// without losing the scroll position.
#include <gtest/gtest.h>

#include <QApplication>

#include <QCoreApplication>
#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/connectors/service_information.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/field_chooser.h"
#include "console/settings/qt/settings_tree_list.h"
#include "console/settings/qt/settings_window.h"
#include "console/settings/service_page.h"
#include "tests/connectors/service_test_support.h"
#include "tests/console/settings/qt/settings_window_fixture.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// The row of `tree` whose first column reads `text` (depth first), and its
// cell in `column`.
QModelIndex TreeRow(const SettingsTreeList& tree, const QString& text, int column = 0,
                    const QModelIndex& parent = {}) {
  const QAbstractItemModel& model = *tree.model();
  for (int i = 0; i < model.rowCount(parent); ++i) {
    const QModelIndex at = model.index(i, 0, parent);
    if (at.data().toString() == text) return at.siblingAtColumn(column);
    if (const QModelIndex below = TreeRow(tree, text, column, at); below.isValid()) return below;
  }
  return {};
}

bool Bold(const QModelIndex& index) { return index.data(Qt::FontRole).value<QFont>().bold(); }
bool Italic(const QModelIndex& index) { return index.data(Qt::FontRole).value<QFont>().italic(); }
QColor Ink(const QModelIndex& index) { return index.data(Qt::ForegroundRole).value<QColor>(); }

class SettingsWindowTreesTest : public SettingsWindowFixture {};

TEST_F(SettingsWindowTreesTest, FieldChooserGroupsColumnsUnderBoldCategoriesAndAddsByDoubleClick) {
  MountWritable();
  settings->Choosers().devices.AddOrUpdate(9001, 1, FieldChooserElement::kNotShown, 80, "QvTestColumn",
                                           "The test column");
  settings->Choosers().devices.AddOrUpdate(9002, 1, 1, 80, "QvShownColumn", "A shown column");
  Open(6);
  auto* available = Find<SettingsTreeList>("FieldListAvailable");
  auto* selected = Find<SettingsTreeList>("FieldListSelected");
  ASSERT_TRUE(available && selected);
  const QModelIndex column = TreeRow(*available, "QvTestColumn");
  ASSERT_TRUE(column.isValid());
  const QModelIndex category = column.parent();
  ASSERT_TRUE(category.isValid()) << "a column row stands under its category";
  EXPECT_EQ(category.data().toString(), "Information");
  EXPECT_FALSE(category.parent().isValid()) << "categories are the top rows";
  EXPECT_TRUE(Bold(category));
  EXPECT_FALSE(Bold(column));
  EXPECT_TRUE(available->isExpanded(category));
  EXPECT_EQ(column.siblingAtColumn(1).data().toString(), "The test column");
  EXPECT_EQ(column.data(Qt::ToolTipRole).toString(), "Information\\QvTestColumn\n\nThe test column");
  EXPECT_FALSE(category.data(Qt::ToolTipRole).isValid()) << "a category row has no hint";

  // Chosen by a click, added by a double click.
  const QRect cell = available->visualRect(column);
  ASSERT_TRUE(cell.isValid());
  QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(available->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_FALSE(TreeRow(*available, "QvTestColumn").isValid());
  EXPECT_TRUE(TreeRow(*available, "Information").isValid()) << "the category row stays";
  const QModelIndex added = TreeRow(*selected, "QvTestColumn");
  ASSERT_TRUE(added.isValid());
  EXPECT_FALSE(added.parent().isValid());
  EXPECT_EQ(added.siblingAtColumn(1).data().toString(), "Information");
  EXPECT_EQ(added.row(), selected->model()->rowCount() - 1) << "nothing selected: added at the end";

  // Selected and moved up by the button: the list follows the page.
  QTest::mouseClick(selected->viewport(), Qt::LeftButton, {}, selected->visualRect(added).center());
  Find<QPushButton>("FieldUp")->click();
  const QModelIndex moved = TreeRow(*selected, "QvTestColumn");
  ASSERT_EQ(selected->model()->rowCount(), 2);
  EXPECT_EQ(moved.row(), 0);
  EXPECT_EQ(selected->currentIndex().siblingAtColumn(0), moved) << "the moved row stays selected";
}

TEST_F(SettingsWindowTreesTest, DatabaseInformationDrawsBoldGroupsWithTheirRowsBeneath) {
  MountWritable();
  Open(200);
  auto* list = Find<SettingsTreeList>("DBInfo");
  ASSERT_NE(list, nullptr);
  const QAbstractItemModel& model = *list->model();
  std::vector<std::string> groups;
  for (int i = 0; i < model.rowCount(); ++i) {
    const QModelIndex group = model.index(i, 0);
    groups.push_back(group.data().toString().toStdString());
    EXPECT_TRUE(Bold(group)) << groups.back();
    EXPECT_GT(model.rowCount(group), 0) << groups.back();
    EXPECT_TRUE(list->isExpanded(group)) << groups.back();
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"Database", "Scan", "Folders", "Numbers", "Registry", "Information",
                                               "Engine information"}));
  const QModelIndex devices = TreeRow(*list, "Devices");
  ASSERT_TRUE(devices.isValid());
  EXPECT_EQ(devices.parent().data().toString(), "Numbers");
  const QModelIndex live = TreeRow(*list, "Live database", 1);
  EXPECT_EQ(live.data().toString(), "Yes");
  EXPECT_FALSE(Bold(live.siblingAtColumn(0)));
  const QModelIndex cache = TreeRow(*list, "Cache");
  ASSERT_TRUE(cache.isValid());
  EXPECT_EQ(cache.parent().data().toString(), "Engine information");
  EXPECT_TRUE(Bold(cache));
  EXPECT_TRUE(list->isExpanded(cache));
  EXPECT_EQ(TreeRow(*list, "Cache hit ratio").parent(), cache);

  // Shown again, the rows are built again, not added to.
  const int rows = model.rowCount(TreeRow(*list, "Database"));
  Open(6);
  Open(200);
  EXPECT_EQ(list->model()->rowCount(TreeRow(*list, "Database")), rows);
}

// The page over the real interface library and the plain runner with
// stand-in programs, no database mounted.
class ServiceTreeWindowTest : public SettingsWindowFixture {
 protected:
  ServiceTreeWindowTest() {
    options.programFolder = sandbox.programFolder;
    options.servicePolling = true;
    options.services.sync.library = LibraryAt(QV_PERNSOLL_PATH);
    options.services.sync.round = 20ms;
    settings = std::make_unique<ClientSetupData>(nullptr, options);
    Open(302);
  }
  ~ServiceTreeWindowTest() override {
    window->SetBusy(false);
    window.reset();
    settings.reset();
  }
  void Settle() {
    ASSERT_TRUE(SettleServices(settings->Services()));
    TickRefresh(*window);
  }

  ServiceSandbox sandbox;
};

TEST_F(ServiceTreeWindowTest, EachServiceIsABoldRowWithItsStateImageOverItsDetails) {
  settings->Services().InstallServices(-1, "root", ServicePage::kPlaceholderPassword, false);
  Settle();
  auto* list = Find<SettingsTreeList>("ServiceStatus");
  ASSERT_NE(list, nullptr);
  const QAbstractItemModel& model = *list->model();
  ASSERT_EQ(model.rowCount(), 3) << "the status line and the two services";
  for (int i = 0; i < 3; ++i) {
    const QModelIndex top = model.index(i, 0);
    EXPECT_TRUE(Bold(top)) << i;
    EXPECT_TRUE(list->isExpanded(top)) << i;
    EXPECT_FALSE(top.data(Qt::DecorationRole).isNull()) << "the state image of row " << i;
  }
  const QModelIndex control = model.index(1, 0);
  EXPECT_EQ(control.data().toString(), "Control engine");
  std::vector<std::string> details;
  for (int i = 0; i < model.rowCount(control); ++i) {
    details.push_back(model.index(i, 0, control).data().toString().toStdString());
  }
  EXPECT_EQ(details, (std::vector<std::string>{"Startup type", "Run As", "Service name", "Synchronization time"}));
  EXPECT_TRUE(Italic(model.index(3, 0, control)));
  EXPECT_EQ(model.index(0, 0, model.index(0, 0)).data().toString(), "Server");
  EXPECT_EQ(model.index(0, 1, model.index(0, 0)).data().toString(), "Localhost");

  // A second install fails: its outcome is a red "Error" row under the
  // status line, with the error image.
  Find<QPushButton>("ServiceInstall")->click();
  Settle();
  const QModelIndex error = TreeRow(*list, "Error");
  ASSERT_TRUE(error.isValid());
  EXPECT_EQ(error.parent(), model.index(0, 0));
  EXPECT_EQ(Ink(error), QColor(255, 0, 0));
  EXPECT_EQ(Ink(error.siblingAtColumn(1)), QColor(255, 0, 0));
  EXPECT_FALSE(error.siblingAtColumn(1).data().toString().isEmpty());
  EXPECT_FALSE(error.data(Qt::DecorationRole).isNull());
  EXPECT_NE(Ink(control), QColor(255, 0, 0));
}

// Nothing installed: the status line ("Not installed. Press F11 ...")
// reads across the list, not cut at the first column; where the list is
// narrower still, its tooltip has it whole.
TEST_F(ServiceTreeWindowTest, TheStatusLineReadsAcrossTheList) {
  Settle();
  auto* list = Find<SettingsTreeList>("ServiceStatus");
  ASSERT_NE(list, nullptr);
  window->show();
  QApplication::processEvents();
  const QModelIndex status = list->model()->index(0, 0);
  ASSERT_TRUE(status.data().toString().startsWith(QStringLiteral("Not installed. Press F11")))
      << status.data().toString().toStdString();
  EXPECT_TRUE(list->isFirstColumnSpanned(0, QModelIndex()));
  EXPECT_GT(list->visualRect(status).width(), list->columnWidth(0));
  const QPoint at = list->visualRect(status).center();
  if (list->sizeHintForIndex(status).width() > list->visualRect(status).width()) {
    EXPECT_EQ(list->CutCellText(at), status.data().toString());
  }
  // The rows with values keep their columns.
  EXPECT_FALSE(list->isFirstColumnSpanned(0, status));
}

TEST_F(ServiceTreeWindowTest, TheStatusTreeKeepsItsScrollPositionAcrossRefreshes) {
  settings->Services().InstallServices(-1, "root", ServicePage::kPlaceholderPassword, false);
  Settle();
  auto* list = Find<SettingsTreeList>("ServiceStatus");
  ASSERT_NE(list, nullptr);
  list->setFixedHeight(list->sizeHintForRow(0) * 4 + list->header()->height());
  QCoreApplication::processEvents();
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  const int scrolled = bar->value();
  Find<QPushButton>("ServiceInstall")->click();
  Settle();
  ASSERT_TRUE(TreeRow(*list, "Error").isValid()) << "the rows changed";
  EXPECT_EQ(bar->value(), scrolled);
  Settle();
  EXPECT_EQ(bar->value(), scrolled);
}

}  // namespace
}  // namespace qv::test
