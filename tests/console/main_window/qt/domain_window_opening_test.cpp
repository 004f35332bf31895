// The ways a user reaches the domains window, the address tracker and the
// device list editor from the main window, through its own ticks: F4 in the
// device list ("Press F4 for domain information"), the group-17 and group-5
// orders its menu items post and the "Device lists" item ({20, 1}).
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "common/model/engine_data.h"
#include "console/device_lists/qt/device_list_window.h"
#include "console/domains/qt/domain_window.h"
#include "console/main_window/qt/list_pages.h"
#include "console/tracker/qt/tracker_window.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class DomainWindowOpeningTest : public test::MainWindowFixture {
 protected:
  DomainWindowOpeningTest() : MainWindowFixture("domain-window-opening-test") {
    programFinder = [](const std::string&) { return true; };
  }
  auto Mounted() {
    test::DatabaseBuilder builder;
    builder.settings.scansPerformed = 1;
    builder.settings.lastScanTimeTag = TimeTag::Pack(DateTime::Now());
    builder.AddDomain(DomainWorkGroup("home", 5, nullptr));
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 5));
    return MountedWindow(builder);
  }
};

TEST_F(DomainWindowOpeningTest, F4OpensTheSelectedRecordsDomain) {
  const auto window = Mounted();
  ListPages& lists = window->Lists();
  window->MasterPanel().setCurrentIndex(1);
  RowTreeView& view = *lists.View(ListPages::kDevices);
  QAbstractItemModel& model = *view.model();
  ASSERT_GT(model.rowCount(), 0);
  view.selectionModel()->setCurrentIndex(model.index(0, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(&view, Qt::Key_F4);
  window->Tick();
  const auto domains = OpenWindowsOf<TDomainGUI>(*window, 17);
  ASSERT_EQ(domains.size(), 1u);
  EXPECT_TRUE(domains[0]->isVisible());
  EXPECT_EQ(domains[0]->Information().CurrentId(), 5);
}

TEST_F(DomainWindowOpeningTest, MenuOrdersOpenTheDomainsWindowAndTheTracker) {
  const auto window = Mounted();
  window->Core().MainRecord().Post(17, 1, 0, 0);
  window->Core().MainRecord().Post(5, 1, 0, 0);
  window->Tick();
  ASSERT_EQ(OpenWindowsOf<TDomainGUI>(*window, 17).size(), 1u);
  EXPECT_EQ(OpenWindowsOf<TDomainGUI>(*window, 17)[0]->Information().CurrentId(), -1);
  ASSERT_EQ(OpenWindowsOf<TTrackIP>(*window, 5).size(), 1u);
  EXPECT_TRUE(OpenWindowsOf<TTrackIP>(*window, 5)[0]->isVisible());
}

TEST_F(DomainWindowOpeningTest, DeviceListsItemOpensTheDeviceListEditor) {
  const auto window = Mounted();
  QAction* item = window->findChild<QAction*>(QStringLiteral("Devicewizard1"));
  ASSERT_NE(item, nullptr);
  item->trigger();
  window->Tick();
  const auto editors = OpenWindowsOf<TDeviceListUI>(*window, 20);
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_TRUE(editors[0]->isVisible());
  EXPECT_EQ(editors[0]->StatusText(0), "0 lists");
}

}  // namespace
}  // namespace qv
