#include "console/main_window/qt/list_pages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/main_window/popup_commands.h"
#include "console/main_window/qt/main_window_lists.h"
#include "console/main_window/qt/information_pane.h"
#include "console/main_window/qt/main_window_popup.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "platform/registry.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// An event log line: monitor id 3, severity 50.
constexpr const char* kEventLine =
    "\"2026-03-04 05:06\";\"2026-03-04 05:06\";\"srv-01\";\"3\";\"Disk C\";\"Disk\";\"\";\"50\";\"0\";\"0\";\"disk low\"";

// The text of each row of a model, depth first, one level of indent a
// level ("Information", "  Here, ...").
std::vector<std::string> Rows(const QAbstractItemModel& model, const QModelIndex& parent = {}, int level = 0) {
  std::vector<std::string> rows;
  for (int i = 0; i < model.rowCount(parent); ++i) {
    const QModelIndex index = model.index(i, 0, parent);
    rows.push_back(std::string(static_cast<size_t>(level) * 2, ' ') + index.data().toString().toStdString());
    for (std::string& child : Rows(model, index, level + 1)) rows.push_back(std::move(child));
  }
  return rows;
}

class ListPagesTest : public test::MainWindowFixture {
 protected:
  ListPagesTest() : MainWindowFixture("list-pages-test") {
    programFinder = [](const std::string&) { return true; };
    // Two shown columns for each list, the third not shown.
    WriteFieldMaster({{0, 1, 1, 180, "Name"}, {2, 3, 2, 110, "IPv4 address"}, {4, 8, 0, 160, "Operating system"}},
                     {{0, 1, 1, 180, "Name"}, {1, 1, 2, 200, "Status"}});
  }

  // pc-01 (computer), srv-01 (server, one open event of "Disk C"), router
  // (network device), anna (user); a history record with an event of
  // srv-01 and an information line.
  void WriteDatabase(uint32_t scansPerformed = 1) {
    test::DatabaseBuilder builder;
    AddScannedServers(builder, scansPerformed);
    builder.AddNode(test::MakeNode(3, "router", 12, 0xFFFF));
    builder.AddNode(test::MakeNode(4, "anna", 0, 0xFFFE));
    AddDiskMonitorEvent(builder, 2);
    ScanHistoryRecord scan;
    scan.scanTime = builder.settings.lastScanTimeTag;
    scan.devices = 3;
    scan.users = 1;
    scan.news = {{kNewsInformation, "Scan cycle finished"}, {kNewsEvent, kEventLine}};
    builder.history.push_back(scan);
    ASSERT_EQ(builder.Write(Db()), 1);
  }
  // Mounts the database and ticks until the window took it over and the
  // event feed was filled into its list.
  bool MountAndTick(TQuorvantis& window) {
    window.Core().MainRecord().Post(0, 8, 0, 0);
    if (!TickUntil(window, [&] { return !lines.empty() && !window.Setup().refreshInformation; })) return false;
    window.Tick();
    return true;
  }
  // The orders waiting in the main record, taken.
  std::vector<TovaOrderItem> Orders(TQuorvantis& window) { return window.Core().MainRecord().TakeOrders(); }
  // Selects the top-level row captioned `caption` of a list.
  QModelIndex Select(TQuorvantis& window, int list, const QString& caption, const QModelIndex& parent = {}) {
    RowTreeView& view = *window.Lists().View(list);
    QAbstractItemModel& model = *view.model();
    for (int i = 0; i < model.rowCount(parent); ++i) {
      const QModelIndex index = model.index(i, 0, parent);
      if (index.data().toString() != caption) continue;
      view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      return index;
    }
    ADD_FAILURE() << "no row " << caption.toStdString();
    return {};
  }
};

TEST_F(ListPagesTest, TheListsStandOnTheirPagesByName) {
  const auto window = Make();
  ListPages& lists = window->Lists();
  const char* names[] = {"ComputerList", "UserList", "MonitorList", "InformationList", "StatusList"};
  QWidget* pages[] = {window->MasterPanel().widget(1), window->MasterPanel().widget(2),
                      window->MasterPanel().widget(3), window->MasterPanel().widget(4),
                      window->Navigation().widget(2)};
  for (int list = 0; list < ListPages::kListCount; ++list) {
    SCOPED_TRACE(names[list]);
    RowTreeView* view = pages[list]->findChild<RowTreeView*>(names[list]);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(lists.View(list), view);
    EXPECT_EQ(view->model(), lists.Model(list));
    EXPECT_EQ(&lists.Model(list)->Tree(), lists.Tree(list));
  }
  EXPECT_EQ(lists.View(5), nullptr);
  EXPECT_EQ(lists.Model(-1), nullptr);
  // The chooser's shown columns, in its order.
  EXPECT_EQ(lists.Model(0)->Headers(), (QStringList{"Name", "IPv4 address"}));
  EXPECT_EQ(lists.Model(1)->Headers(), (QStringList{"Name", "Status"}));
  EXPECT_EQ(lists.MonitorViewButton().text(), "List view");
  EXPECT_EQ(ListPages::ListOfPage(0), -1);
  EXPECT_EQ(ListPages::ListOfPage(4), ListPages::kEvents);
  EXPECT_EQ(ListPages::ListOfPage(5), -1);
}

TEST_F(ListPagesTest, PlaceholdersStayUntilADatabaseWithAScanIsMounted) {
  const std::vector<std::string> devicePlaceholder{
      "Information",
      "  Here, Quorvantis Server Monitoring will show device and device information once a database has been mounted",
      "Tips",
      "  The fields that are shown can be customized. Press F6, and select 'Field chooser'",
      "  Right click on a device, and an option menu will be shown",
      "  Click on a column and statistics for the entire column will be shown in the status line",
      "  If you need to monitor devices that are not found by the Windows Discovery, press F6, select 'Device lists' "
      "and enter the device name."};
  const std::vector<std::string> userPlaceholder{
      "Information",
      "  Here, Quorvantis Server Monitoring will show users and user information once a database has been mounted",
      "Tips",
      "  To view more information about Active Directory users; double click on a user and select 'Account' -> "
      "'Information'"};
  for (const uint32_t scans : {0u, 1u}) {
    SCOPED_TRACE(scans);
    lines.clear();
    database = "Net" + std::to_string(scans) + ".ydb";
    WriteDatabase(scans);
    Write("Defaultdatabase", Db());
    const auto window = Make();
    ListPages& lists = window->Lists();
    EXPECT_EQ(Rows(*lists.Model(0)), devicePlaceholder);
    EXPECT_EQ(Rows(*lists.Model(1)), userPlaceholder);
    EXPECT_TRUE(lists.ShowsPlaceholder(0));
    // Fully expanded; a placeholder row shows its caption in every column's
    // place rather than a record's "---".
    EXPECT_TRUE(lists.View(0)->isExpanded(lists.Model(0)->index(1, 0)));
    EXPECT_TRUE(lists.View(0)->isFirstColumnSpanned(0, lists.Model(0)->index(1, 0)));
    EXPECT_EQ(lists.Model(0)->index(0, 1).data().toString(), "");

    ASSERT_TRUE(MountAndTick(*window));
    if (scans == 0) {
      // Mounted, but no scan performed yet: still the explanations.
      EXPECT_EQ(Rows(*lists.Model(0)), devicePlaceholder);
      continue;
    }
    EXPECT_FALSE(lists.ShowsPlaceholder(0));
    EXPECT_FALSE(lists.ShowsPlaceholder(1));
    EXPECT_FALSE(lists.View(0)->isFirstColumnSpanned(0, {}));
    EXPECT_EQ(Rows(*lists.Model(0)), (std::vector<std::string>{"pc-01", "router", "srv-01"}));
    EXPECT_EQ(Rows(*lists.Model(1)), (std::vector<std::string>{"[local users]", "  anna"}));
    EXPECT_EQ(lists.Model(0)->index(0, 1).data().toString(), "");  // no address: the record's cell
  }
}

TEST_F(ListPagesTest, MasksAndGroupingDecideTheRows) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  // Servers and network devices of the default domains, online or not; no
  // users at all.
  Write("Main_ShowComputer", static_cast<int32_t>((1u << 3) | (1u << 12) | (1u << 16) | (1u << 17) | (1u << 28)));
  Write("Main_ShowUser", 0);
  Write("Grouping_Device", 1);
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  ListPages& lists = window->Lists();
  EXPECT_EQ(Rows(*lists.Model(0)), (std::vector<std::string>{"Router", "  router", "Server", "  srv-01"}));
  EXPECT_TRUE(Rows(*lists.Model(1)).empty());
  EXPECT_FALSE(lists.ShowsPlaceholder(1));

  // Another grouping starts the list afresh: no head of the old one stays.
  window->Setup().groupingDevice = 99;
  window->Setup().showComputerMask = -1;
  window->Setup().refreshNodes = true;
  window->Refresh(0);
  EXPECT_EQ(Rows(*lists.Model(0)), (std::vector<std::string>{"pc-01", "router", "srv-01"}));
}

TEST_F(ListPagesTest, MonitorAndEventPagesAreFilledAfterAMount) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  const auto window = Make();
  ListPages& lists = window->Lists();
  EXPECT_EQ(lists.Model(ListPages::kMonitors)->rowCount(), 0);
  ASSERT_TRUE(MountAndTick(*window));

  // The matrix: srv-01 under "Error", its "Disk C" cell an error.
  RowTreeModel& monitors = *lists.Model(ListPages::kMonitors);
  EXPECT_EQ(Rows(monitors), (std::vector<std::string>{"Error. 1 devices and users", "  srv-01",
                                                      "Ok. 0 devices and users"}));
  EXPECT_EQ(monitors.headerData(3, Qt::Horizontal).toString(), "Disk C");
  EXPECT_EQ(lists.View(ListPages::kMonitors)->header()->sectionSize(0), 200);  // "Device"
  EXPECT_EQ(monitors.index(0, 3, monitors.index(0, 0)).data().toString(), "Error");
  EXPECT_EQ(Rows(*lists.Model(ListPages::kStatus)),
            (std::vector<std::string>{"1 events  (ctrl+4)", "  srv-01: Disk C"}));
  EXPECT_EQ(window->PageStatus()[3], "");  // the matrix keeps no status

  // The summary's double click: an event row opens its device's window on
  // the second page; the head names no record and posts nothing.
  Orders(*window);
  RowTreeModel& summary = *lists.Model(ListPages::kStatus);
  RowTreeView& summaryView = *lists.View(ListPages::kStatus);
  summaryView.setCurrentIndex(summary.index(0, 0));
  lists.StatusDoubleClick();
  EXPECT_TRUE(Orders(*window).empty());
  summaryView.setCurrentIndex(summary.index(0, 0, summary.index(0, 0)));
  lists.StatusDoubleClick();
  EXPECT_EQ(Orders(*window), (std::vector<TovaOrderItem>{{1, 2, 2, 0}}));

  // The button switches to the list view, which writes the page status.
  lists.MonitorViewButton().click();
  EXPECT_EQ(lists.MonitorViewButton().text(), "Matrix view");
  EXPECT_EQ(monitors.index(0, 0).data().toString(), "Disk C (Disk and Memory monitor)");
  EXPECT_EQ(window->PageStatus()[3], "Active monitors: 1. 1 events, with 0 responses triggered");
  window->MasterPanel().setCurrentIndex(3);
  EXPECT_NE(window->StatusText().find("Active monitors: 1"), std::string::npos) << window->StatusText();

  // Enter opens a window only for a row that stands for a device or user:
  // the monitor's own row holds the monitor, not a device.
  Orders(*window);
  RowTreeView& monitorView = *lists.View(ListPages::kMonitors);
  const QModelIndex monitorRow = monitors.index(0, 0);
  monitorView.setCurrentIndex(monitorRow);
  QTest::keyClick(&monitorView, Qt::Key_Return);
  EXPECT_TRUE(Orders(*window).empty());
  const QModelIndex devicesRow = monitors.index(0, 0, monitorRow);
  ASSERT_EQ(devicesRow.data().toString(), "Devices (1)");
  monitorView.setCurrentIndex(monitors.index(0, 0, devicesRow));
  QTest::keyClick(&monitorView, Qt::Key_Return);
  EXPECT_EQ(Orders(*window), (std::vector<TovaOrderItem>{{1, 1, 2, 0}}));

  // The event feed, by date (the stored default): one head, both entries.
  RowTreeModel& events = *lists.Model(ListPages::kEvents);
  ASSERT_EQ(events.rowCount(), 1);
  EXPECT_EQ(events.rowCount(events.index(0, 0)), 2);
  EXPECT_EQ(window->PageStatus()[4], "2 items. 2 shown");
  EXPECT_EQ(lists.View(ListPages::kEvents)->header()->sectionSize(0), 160);
  EXPECT_EQ(lists.View(ListPages::kEvents)->header()->sectionSize(2), 241);
}

// Each column of the event feed shows its own text: the kind, the device and
// the entry's text cut at its first line break; the selected entry's whole
// text in the information pane names the event's severity.
TEST_F(ListPagesTest, EventRowsShowKindDeviceAndTextInTheirColumns) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  window->MasterPanel().setCurrentIndex(4);
  ListPages& lists = window->Lists();
  RowTreeModel& events = *lists.Model(ListPages::kEvents);
  ASSERT_EQ(events.rowCount(), 1);
  const QModelIndex head = events.index(0, 0);
  std::vector<std::vector<std::string>> rows;
  QModelIndex eventRow;
  for (int i = 0; i < events.rowCount(head); ++i) {
    std::vector<std::string> cells;
    for (int column = 0; column < 3; ++column) {
      cells.push_back(events.index(i, column, head).data().toString().toStdString());
    }
    if (cells[1] == "srv-01") eventRow = events.index(i, 0, head);
    rows.push_back(cells);
  }
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                      {"Event", "srv-01", "'Disk C (Disk)' failed at 2026-03-04 05:06 on 'srv-01'. Severity level: 50 Event reason: disk low"},
                      {"Information", "", "Scan cycle finished"}}));

  ASSERT_TRUE(eventRow.isValid());
  lists.View(ListPages::kEvents)->setCurrentIndex(eventRow);
  const std::string pane = window->Information().PaneText();
  EXPECT_NE(pane.find("srv-01"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Severity level: 50"), std::string::npos) << pane;
  EXPECT_NE(pane.find("disk low"), std::string::npos) << pane;
}

TEST_F(ListPagesTest, UnmountEmptiesEveryListBeforeTheRecordsGo) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  ListPages& lists = window->Lists();
  ASSERT_GT(lists.Tree(ListPages::kMonitors)->Size(), 0u);
  window->Core().MainRecord().Post(0, 7, 0, 0);
  window->Tick();
  window->Tick();
  EXPECT_FALSE(window->Setup().IsMounted());
  EXPECT_TRUE(lists.ShowsPlaceholder(0));
  EXPECT_TRUE(lists.ShowsPlaceholder(1));
  EXPECT_EQ(lists.Tree(ListPages::kMonitors)->Size(), 0u);
  EXPECT_EQ(lists.Tree(ListPages::kStatus)->Size(), 0u);
  EXPECT_EQ(lists.Tree(ListPages::kEvents)->Size(), 0u);
  EXPECT_EQ(window->PageStatus()[4], "");
}

TEST_F(ListPagesTest, PopUpCommandsAndDoubleClicksPostOrders) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  Orders(*window);
  ListPages& lists = window->Lists();
  MainWindowPopUp& popUp = lists.PopUp();

  // The dashboard has no list: nothing shows.
  window->MasterPanel().setCurrentIndex(0);
  EXPECT_TRUE(lists.PreparePopUp().selectedIds.empty());
  EXPECT_FALSE(popUp.Item(kPopCopy)->isVisible());

  window->MasterPanel().setCurrentIndex(1);
  Select(*window, ListPages::kDevices, "pc-01");
  Select(*window, ListPages::kDevices, "srv-01");
  const PopUpState& state = lists.PreparePopUp();
  EXPECT_EQ(state.selectedIds, (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(popUp.Item(kPopPing)->isVisible());
  EXPECT_TRUE(popUp.Item(kPopRemoteDesktop)->isVisible());
  EXPECT_FALSE(popUp.Item(kPopMoreInformation)->isVisible());  // two rows
  popUp.Item(kPopPing)->trigger();
  std::vector<TovaOrderItem> orders = Orders(*window);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].group, 10);
  EXPECT_EQ(orders[0].command, 11);
  ASSERT_NE(orders[0].Payload<std::string>(), nullptr);
  EXPECT_EQ(*orders[0].Payload<std::string>(), "pc-01;srv-01");

  // Ctrl+P in the list pings the selection as the pop-up's item would;
  // Ctrl+M (mail) is not a device command and passes on.
  QTest::keyClick(lists.View(ListPages::kDevices), Qt::Key_P, Qt::ControlModifier);
  QTest::keyClick(lists.View(ListPages::kDevices), Qt::Key_M, Qt::ControlModifier);
  orders = Orders(*window);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].command, 11);
  EXPECT_EQ(*orders[0].Payload<std::string>(), "pc-01;srv-01");

  // One row: "More information" and a double click open its window.
  lists.View(ListPages::kDevices)->clearSelection();
  Select(*window, ListPages::kDevices, "srv-01");
  lists.PreparePopUp();
  ASSERT_TRUE(popUp.Item(kPopMoreInformation)->isVisible());
  popUp.Item(kPopMoreInformation)->trigger();
  lists.DoubleClick(ListPages::kDevices);
  QTest::keyClick(lists.View(ListPages::kDevices), Qt::Key_Return);
  EXPECT_EQ(Orders(*window), (std::vector<TovaOrderItem>{{1, 1, 2, 0}, {1, 1, 2, 0}, {1, 1, 2, 0}}));

  // "Choose fields" on the device page asks for the device columns.
  popUp.Item(kPopChooseFields)->trigger();
  orders = Orders(*window);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0], (TovaOrderItem{11, 6, 1, 0}));

  // Without a remote-desktop program the RDP submenu stays hidden.
  window->SetProgramFinder([](const std::string&) { return false; });
  lists.PreparePopUp();
  EXPECT_FALSE(popUp.Item(kPopRemoteDesktop)->isVisible());
  EXPECT_TRUE(popUp.Item(kPopExplore)->isVisible());

  // An event row opens its device's monitors page; "Date range" moves the
  // feed's window through the filter page.
  window->MasterPanel().setCurrentIndex(4);

  const QModelIndex head = lists.Model(ListPages::kEvents)->index(0, 0);
  QModelIndex eventRow;
  for (int i = 0; i < lists.Model(ListPages::kEvents)->rowCount(head); ++i) {
    const QModelIndex row = lists.Model(ListPages::kEvents)->index(i, 1, head);
    if (row.data().toString() == "srv-01") eventRow = row.siblingAtColumn(0);
  }
  ASSERT_TRUE(eventRow.isValid());
  lists.View(ListPages::kEvents)->setCurrentIndex(eventRow);
  lists.DoubleClick(ListPages::kEvents);
  EXPECT_EQ(Orders(*window), (std::vector<TovaOrderItem>{{1, 2, 2, 0}}));
  std::vector<int> days;
  lists.showFilterDays = [&days](int d) { days.push_back(d); };
  lists.PreparePopUp();
  ASSERT_TRUE(popUp.Item(kPopDateRange)->isVisible());
  popUp.Item(kPopDateRange)->menu()->actions()[1]->trigger();
  EXPECT_EQ(days, std::vector<int>{30});
  EXPECT_TRUE(Orders(*window).empty());
  // The information line names no device: its double click posts nothing.
  for (int i = 0; i < lists.Model(ListPages::kEvents)->rowCount(head); ++i) {
    const QModelIndex row = lists.Model(ListPages::kEvents)->index(i, 0, head);
    if (row != eventRow) lists.View(ListPages::kEvents)->setCurrentIndex(row);
  }
  lists.DoubleClick(ListPages::kEvents);
  EXPECT_TRUE(Orders(*window).empty());
}

TEST_F(ListPagesTest, CopiesTakeWhatTheActiveListShows) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  const auto window = Make();
  ASSERT_TRUE(MountAndTick(*window));
  ListPages& lists = window->Lists();

  // The dashboard has no list to copy.
  window->MasterPanel().setCurrentIndex(0);
  lists.CopyToClipboard();
  EXPECT_EQ(services.clipboard.text, "");

  window->MasterPanel().setCurrentIndex(1);
  lists.CopyToClipboard();
  const std::string& text = services.clipboard.text;
  EXPECT_EQ(text.rfind("\rDevices\r\rResult:\r\r", 0), 0u) << text;
  EXPECT_NE(text.find("srv-01\t\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Quorvantis Server Monitoring copytime: "), std::string::npos);

  // The monitor page copies the matrix cells as shown, never as HTML.
  window->MasterPanel().setCurrentIndex(3);
  lists.CopyToClipboard();
  EXPECT_NE(services.clipboard.text.find("\tsrv-01\t1\t0\tError\r\n"), std::string::npos) << testing::PrintToString(services.clipboard.text);
  lists.CopyAsHtml();
  EXPECT_TRUE(services.shell.opened.empty());

  window->MasterPanel().setCurrentIndex(2);
  lists.CopyAsHtml();
  ASSERT_EQ(services.shell.opened.size(), 1u);
  const std::string page = services.shell.opened[0];
  EXPECT_EQ(std::filesystem::path(page).filename(), "copy.html");
  EXPECT_NE(test::ReadFile(page).find("anna"), std::string::npos);

  // Ctrl+C copies the focused cell; Ctrl+Shift+C nothing.
  window->MasterPanel().setCurrentIndex(1);
  RowTreeView& devices = *lists.View(ListPages::kDevices);
  services.clipboard.text.clear();
  const QModelIndex server = Select(*window, ListPages::kDevices, "srv-01");
  devices.setCurrentIndex(server);
  QTest::keyClick(&devices, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(services.clipboard.text, "");
  QTest::keyClick(&devices, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(services.clipboard.text, "srv-01");

  // A click on the status bar copies its message; a second click copies
  // the same message, not one with a "Clipboard:" before it.
  window->SetStatusText("3 devices", false);
  const std::string shown = window->StatusText();
  ASSERT_NE(shown.find("| 3 devices"), std::string::npos) << shown;
  for (int click = 0; click < 2; ++click) {
    QTest::mouseClick(window->statusBar(), Qt::LeftButton);
    EXPECT_EQ(services.clipboard.text, "3 devices");
    EXPECT_EQ(window->StatusText(), shown.substr(0, shown.find("| ")) + "| Clipboard: 3 devices");
  }

  // In the matrix the focused cell is the computed one.
  RowTreeView& matrix = *lists.View(ListPages::kMonitors);
  RowTreeModel& monitors = *lists.Model(ListPages::kMonitors);
  matrix.setCurrentIndex(monitors.index(0, 3, monitors.index(0, 0)));
  QTest::keyClick(&matrix, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(services.clipboard.text, "Error");
}

}  // namespace
}  // namespace qv
