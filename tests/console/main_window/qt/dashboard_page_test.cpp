#include "console/main_window/qt/dashboard_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/base/time_tag.h"
#include "common/presentation/query_evaluation.h"
#include "common/records/event_object.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "platform/date_time.h"
#include "common/settings/registry_settings_adapter.h"
#include "platform/registry.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kDefaultDevices = 0xFFFF;  // domain -1
constexpr uint16_t kDefaultUsers = 0xFFFE;    // domain -2

uint32_t Tag(int year, int month, int day) {
  return TimeTag::Pack(*DateTime::FromCivil({year, month, day, 8, 15}));
}

class DashboardPageTest : public test::MainWindowFixture {
 protected:
  DashboardPageTest() : MainWindowFixture("dashboard-test") {}
  // Two servers online and a computer offline, two users (one with a task
  // deadline), two monitors with three events of theirs. `notifications`
  // adds notification events of those sources (true: handled); every record
  // then carries a notification counter of 200, as cycles leave it.
  void WriteDatabase(uint32_t scans = 4, const std::vector<std::pair<uint32_t, bool>>& notifications = {}) {
    test::DatabaseBuilder builder;
    const uint32_t scan = Tag(2026, 12, 14);
    builder.settings.scansPerformed = scans;
    builder.settings.lastScanTimeTag = scan;
    builder.settings.eventsScanTimeTag = scan;
    for (auto [id, name, ping] : {std::tuple{1u, "Server01", 5}, {2u, "Server02", 7}, {3u, "pc3", 0x8000}}) {
      DynamicData node = test::MakeNode(id, name, id == 3 ? 1 : 3, kDefaultDevices);
      node.basic.pingResult = static_cast<uint16_t>(ping);
      if (id == 2) node.taskDeadline = TimeTag::FromRaw(Tag(2026, 12, 20));
      if (!notifications.empty()) node.notificationCount = 200;
      builder.AddNode(node);
    }
    DynamicData anna = test::MakeNode(8, "anna", 0, kDefaultUsers);
    anna.taskDeadline = TimeTag::FromRaw(Tag(2026, 12, 22));
    if (!notifications.empty()) anna.notificationCount = 200;
    builder.AddNode(anna);
    builder.AddNode(test::MakeNode(9, "bert", 0, kDefaultUsers));
    for (auto [id, severity] : {std::pair{1, 30}, {2, 60}}) {
      MonitorObject monitor;
      monitor.Image().id = static_cast<uint16_t>(id);
      monitor.Image().kind = 3;
      monitor.Image().severity = static_cast<uint8_t>(severity);
      monitor.SetName("snmp " + std::to_string(id));
      builder.AddMonitor(monitor);
    }
    // Events of monitors 1 and 2 (the record's entries take monitor i + 1).
    builder.eventsRecord = test::EventsRecord({"first", "second"}, Tag(2026, 12, 9));
    for (auto [source, handled] : notifications) {
      EventObject notification(0, source, false, kEventKindNotification);
      notification.SetFlags(kEventFlagNotification | (handled ? kEventFlagHandled : 0));
      notification.SetTime(TimeTag::FromRaw(Tag(2026, 12, 10)));
      notification.SetText("New device found");
      AppendEventEntry(notification, builder.eventsRecord);
    }
    uint32_t used;
    std::memcpy(&used, builder.eventsRecord.data() + 12, 4);
    builder.eventsRecord.resize(used);
    ASSERT_EQ(builder.Write(Db()), 1);
  }
  // Ticks until the window took the mount over and refreshed its views.
  bool MountAndTick(TQuorvantis& window) {
    window.MountDatabaseFile(Db());
    if (!TickUntilMounted(window)) return false;
    window.Tick();
    return true;
  }
  // The GeneralInformation row with the caption (depth first).
  RowTree::RowId Row(DashboardPage& page, const std::string& caption) {
    for (RowTree::RowId row : page.GeneralInformation().AllRows()) {
      if (page.GeneralInformation().Row(row)->caption == caption) return row;
    }
    return RowTree::kNoRow;
  }
  void DoubleClickRow(DashboardPage& page, RowTree::RowId row) {
    RowTreeView& view = page.GeneralInformationView();
    const QModelIndex index = view.RowModel()->IndexOf(row);
    ASSERT_TRUE(index.isValid());
    view.selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Q_EMIT view.doubleClicked(index);
  }
};

TEST_F(DashboardPageTest, WithoutADatabaseOnlyTheHeadlineShows) {
  const auto window = Make();
  window->Refresh(1);
  DashboardPage& page = window->Dashboard();
  page.UpdateCountsText();
  EXPECT_EQ(page.WizardHeadline().text().toStdString(), "Database not mounted");
  EXPECT_FALSE(page.WizardHeadline().isHidden());
  EXPECT_EQ(page.DeviceHeadline().text().toStdString(), "Devices");
  EXPECT_TRUE(page.DeviceText().toPlainText().isEmpty());
  EXPECT_EQ(page.GeneralInformation().Size(), 0u);
  EXPECT_TRUE(page.CountsText().empty());
  EXPECT_EQ(window->windowTitle().toStdString(), "Quorvantis Server Monitoring");
}

TEST_F(DashboardPageTest, MountedDatabaseFillsHeadlinesTreeAndTexts) {
  WriteDatabase();
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  DashboardPage& page = window->Dashboard();
  EXPECT_TRUE(page.WizardHeadline().isHidden());
  EXPECT_EQ(page.DeviceHeadline().text().toStdString(), "2 devices online");
  EXPECT_EQ(page.UserHeadline().text().toStdString(), "0 users online");
  EXPECT_NE(page.DeviceText().toPlainText().toStdString().find("2 servers online"), std::string::npos)
      << page.DeviceText().toPlainText().toStdString();
  EXPECT_EQ(window->PageStatus()[1], "2 devices online. 1 device offline. ");
  EXPECT_EQ(window->PageStatus()[2], "0 users online on 0 devices. 2 users offline. ");
  EXPECT_EQ(page.CountsText(), "\rDomains: 2\rDevices: 3 (2 online)\rUsers: 2 (0 online)\r\rEvents: 2");
  EXPECT_EQ(window->PageStatus()[5], page.CountsText());

  RowTree& tree = page.GeneralInformation();
  std::vector<std::string> top;
  for (RowTree::RowId row : tree.Children(RowTree::kNoRow)) top.push_back(tree.Row(row)->caption);
  EXPECT_EQ(top, (std::vector<std::string>{"Monitoring events", "Task deadlines"}));
  EXPECT_EQ(tree.Row(Row(page, "Monitoring events"))->secondText, "2");
  EXPECT_EQ(tree.Row(Row(page, "Severity range"))->secondText, "From 30 to 60");
  EXPECT_EQ(tree.Row(Row(page, "Oldest event"))->secondText, "2026-12-09");
  // Expanded whole; top rows taller than their children, in 12 points.
  RowTreeView& view = page.GeneralInformationView();
  const QModelIndex events = view.RowModel()->IndexOf(Row(page, "Monitoring events"));
  EXPECT_TRUE(view.isExpanded(events));
  EXPECT_EQ(view.RowModel()->data(events, RowTreeModel::kRowHeightRole).toInt(), 26);
  EXPECT_EQ(view.RowModel()->data(events, Qt::FontRole).value<QFont>().pointSize(), 12);
  const QModelIndex range = view.RowModel()->IndexOf(Row(page, "Severity range"));
  EXPECT_EQ(view.RowModel()->data(range, RowTreeModel::kRowHeightRole).toInt(), 18);
  EXPECT_EQ(view.RowModel()->data(range, Qt::FontRole).value<QFont>().pointSize(), 8);
  EXPECT_TRUE(view.RowModel()->data(range, Qt::FontRole).value<QFont>().bold());

  // A refill keeps the rows (and so the selection) instead of adding more.
  const RowTree::RowId anna = Row(page, "anna");
  view.selectionModel()->select(view.RowModel()->IndexOf(anna),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const size_t rows = tree.Size();
  page.UpdateCountsText();
  EXPECT_EQ(tree.Size(), rows);
  EXPECT_EQ(Row(page, "anna"), anna);
  EXPECT_TRUE(view.selectionModel()->isRowSelected(view.RowModel()->IndexOf(anna).row(),
                                                   view.RowModel()->IndexOf(anna).parent()));
}

// The device box, the user box, the tree and the navigation pane show the
// one count of open notifications (two of devices, one of a user, a handled
// one left out), never the records' counters.
TEST_F(DashboardPageTest, EveryNotificationCountIsTheOpenNotifications) {
  WriteDatabase(4, {{1, false}, {2, false}, {8, false}, {3, true}});
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  window->Refresh(1);
  DashboardPage& page = window->Dashboard();
  const std::string devices = page.DeviceText().toPlainText().toStdString();
  const std::string users = page.UserText().toPlainText().toStdString();
  EXPECT_NE(devices.find("2 notifications"), std::string::npos) << devices;
  EXPECT_NE(users.find("1 notifications"), std::string::npos) << users;
  EXPECT_EQ(page.GeneralInformation().Row(Row(page, "Notifications"))->secondText, "3");
  EXPECT_NE(page.CountsText().find("Notifications: 3"), std::string::npos) << page.CountsText();
  RowTreeModel& summary = *window->Lists().Model(ListPages::kStatus);
  std::vector<std::string> summaryTops;
  for (int i = 0; i < summary.rowCount(); ++i) summaryTops.push_back(summary.index(i, 0).data().toString().toStdString());
  ASSERT_FALSE(summaryTops.empty());
  EXPECT_EQ(summaryTops.back(), "3 notifications  (ctrl+n)");
}

TEST_F(DashboardPageTest, AnUnscannedDatabaseShowsOnlyThePopulationHeadline) {
  // The service settings are read from the shared key, where the engine
  // reports that it scans; the engine has not completed a scan yet.
  InstallRegistrySettings();
  // Later tests of this program read no service settings again.
  struct Uninstall {
    ~Uninstall() { SetRegistrySettingsFactory({}); }
  } uninstall;
  RegistryValues values;
  values.Set("DatabaseName", RegistryValue::String("Net"));
  values.Set("DatabaseDir", RegistryValue::String(home.Path().string()));
  values.Set("Engine_Step", RegistryValue::Int32(3));
  values.Set("Engine_Progress", RegistryValue::Int32(40));
  values.Set("Engine_Message", RegistryValue::String(""));
  Registry key;
  ASSERT_TRUE(key.OpenKey(std::string(kConsoleKey) + "\\Service", true));
  ASSERT_TRUE(key.WriteValues(values).Ok());
  WriteDatabase(0);
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  ASSERT_TRUE(window->Setup().IsInitialScan());
  DashboardPage& page = window->Dashboard();
  // The services' state is this machine's (the take-over polls them once):
  // the population text fits it, the engine's status follows.
  const std::string headline = page.WizardHeadline().text().toStdString();
  const std::string population = headline.substr(0, headline.rfind(" (Scanning)"));
  EXPECT_EQ(headline, population + " (Scanning)");
  EXPECT_TRUE(population.empty() || population == "Please wait for the service to start database population." ||
              population == "Please wait. The database is being populated.")
      << headline;
  EXPECT_FALSE(page.WizardHeadline().isHidden());
  EXPECT_EQ(page.DeviceHeadline().text().toStdString(), "Devices");
  EXPECT_TRUE(page.DeviceText().toPlainText().isEmpty());
  EXPECT_EQ(page.GeneralInformation().Size(), 0u);
}

TEST_F(DashboardPageTest, DoubleClicksOpenPagesAndInformationWindows) {
  WriteDatabase();
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  DashboardPage& page = window->Dashboard();
  TovaOrder& main = window->Core().MainRecord();

  // A child of "Monitoring events" shows the monitor page.
  window->MasterPanel().setCurrentIndex(0);
  DoubleClickRow(page, Row(page, "Severity range"));
  EXPECT_EQ(window->MasterPanel().currentIndex(), 3);
  EXPECT_EQ(main.PendingCount(), 0);

  // A user's task deadline opens the user window on its third page, a
  // device's the device window.
  DoubleClickRow(page, Row(page, "anna"));
  DoubleClickRow(page, Row(page, "Server02"));
  const std::vector<TovaOrderItem> orders = main.TakeOrders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].group, 2);
  EXPECT_EQ(orders[0].command, 3);
  EXPECT_EQ(orders[0].data, 8);
  EXPECT_EQ(orders[1].group, 1);
  EXPECT_EQ(orders[1].data, 2);

  // The status list's double click: the second page.
  page.DoubleClick("anna", std::string("Users"), 8, true);
  EXPECT_EQ(main.TakeOrders().at(0).command, 2);
  // A record gone since the fill posts nothing.
  page.DoubleClick("ghost", std::string("Task deadlines"), 77, false);
  EXPECT_EQ(main.PendingCount(), 0);
}

// In a narrow window the headlines break onto a second line rather than lose
// the end of their text.
TEST_F(DashboardPageTest, TheHeadlinesShowTheirWholeTextInANarrowWindow) {
  WriteDatabase();
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  window->resize(640, 600);
  window->show();
  QCoreApplication::processEvents();
  DashboardPage& page = window->Dashboard();
  for (QLabel* headline : {&page.DeviceHeadline(), &page.UserHeadline()}) {
    SCOPED_TRACE(headline->text().toStdString());
    const QRect room = headline->contentsRect();
    ASSERT_GT(QFontMetrics(headline->font()).horizontalAdvance(headline->text()), room.width())
        << "the window is wide enough for the headline on one line";
    const QRect needed = QFontMetrics(headline->font())
                             .boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, headline->text());
    EXPECT_LE(needed.width(), room.width());
    EXPECT_LE(needed.height(), room.height()) << "the headline is cut";
  }
}

TEST_F(DashboardPageTest, LinksResizeAndClickFollowTheirTargets) {
  const auto window = Make();
  DashboardPage& page = window->Dashboard();
  window->resize(1001, 700);
  window->show();
  QCoreApplication::processEvents();
  const int pageWidth = window->MasterPanel().widget(0)->width();
  EXPECT_EQ(page.UsersGroupBox().width(), pageWidth / 2);

  const struct {
    QLabel* label;
    int page;
  } links[] = {{&page.DevicesLink(), 1}, {&page.UsersLink(), 2}, {&page.MonitorsLabel(), 3}};
  for (const auto& link : links) {
    window->MasterPanel().setCurrentIndex(0);
    QTest::mouseClick(link.label, Qt::LeftButton);
    EXPECT_EQ(window->MasterPanel().currentIndex(), link.page) << link.label->objectName().toStdString();
  }

  // A click in GeneralInformation shows the information page.
  window->Navigation().setCurrentIndex(2);
  Q_EMIT page.GeneralInformationView().clicked(QModelIndex());
  EXPECT_EQ(window->Navigation().currentIndex(), 0);
}

}  // namespace
}  // namespace qv
