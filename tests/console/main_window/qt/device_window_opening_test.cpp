// The ways a user reaches a device's information window from the main
// window, each through the main window's own ticks: a double click and
// Enter in the device list, the pop-up's "More information", the
// dashboard's double click (Graphs page) and the monitor matrix's and the
// event list's double clicks (_Monitors page).
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTest>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/mount/news_list.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/device_pages.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/user_info_window.h"
#include "console/main_window/event_list_fill.h"
#include "console/main_window/popup_commands.h"
#include "console/main_window/qt/dashboard_page.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/main_window_popup.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class DeviceWindowOpeningTest : public test::MainWindowFixture {
 protected:
  DeviceWindowOpeningTest() : MainWindowFixture("device-window-opening-test") {
    programFinder = [](const std::string&) { return true; };
  }
  void WriteDatabase() {
    test::DatabaseBuilder builder;
    AddScannedServers(builder);
    builder.AddNode(test::MakeNode(4, "anna", 0, 0xFFFE));
    AddDiskMonitorEvent(builder, 2);
    // The cycle's history record with the event's line, for the event list.
    ScanHistoryRecord scan;
    scan.scanTime = builder.settings.lastScanTimeTag;
    scan.devices = 2;
    scan.users = 1;
    scan.news = {{kNewsEvent, "\"2026-03-04 05:06\";\"2026-03-04 05:06\";\"srv-01\";\"3\";\"Disk C\";\"Disk\";\"\";"
                              "\"\";\"\";\"0\";\"disk low\""}};
    builder.history.push_back(scan);
    ASSERT_EQ(builder.Write(Db()), 1);
  }
  // The main window with the database mounted as its default one.
  auto Mounted() {
    WriteDatabase();
    Write("Defaultdatabase", Db());
    auto window = Make();
    MountDefault(*window);
    window->Tick();
    return window;
  }
  // The event list filled from the database (mounted by the main record's
  // order) and shown.
  void ShowEventList(TQuorvantis& window) {
    window.Core().MainRecord().Post(0, 8, 0, 0);
    ASSERT_TRUE(TickUntil(window, [&] { return !lines.empty() && !window.Setup().refreshInformation; }));
    window.Tick();
    window.MasterPanel().setCurrentIndex(4);
  }
  // The open device windows.
  std::vector<TDeviceInfo*> Windows(TQuorvantis& window) { return OpenWindowsOf<TDeviceInfo>(window, 1); }
  void Select(TQuorvantis& window, const QString& caption) {
    RowTreeView& view = *window.Lists().View(ListPages::kDevices);
    QAbstractItemModel& model = *view.model();
    for (int i = 0; i < model.rowCount(); ++i) {
      const QModelIndex index = model.index(i, 0);
      if (index.data().toString() != caption) continue;
      view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      return;
    }
    ADD_FAILURE() << "no row " << caption.toStdString();
  }
  // The one open device window after a tick, on `page`, showing `name`.
  void ExpectOpen(TQuorvantis& window, const char* name, int32_t page) {
    window.Tick();
    const std::vector<TDeviceInfo*> open = Windows(window);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0]->isVisible());
    EXPECT_EQ(open[0]->windowTitle().toStdString(), name);
    EXPECT_EQ(open[0]->ActivePageTag(), page);
  }
};

TEST_F(DeviceWindowOpeningTest, EveryWayToADeviceOpensItsWindow) {
  const auto window = Mounted();
  ListPages& lists = window->Lists();
  window->MasterPanel().setCurrentIndex(1);

  Select(*window, "pc-01");
  lists.DoubleClick(ListPages::kDevices);
  ExpectOpen(*window, "pc-01", kDevicePageOverview);
  // Enter on another row: the same window shows that device.
  Select(*window, "srv-01");
  QTest::keyClick(lists.View(ListPages::kDevices), Qt::Key_Return);
  ExpectOpen(*window, "srv-01", kDevicePageOverview);
  // The pop-up's "More information".
  Select(*window, "pc-01");
  lists.PreparePopUp();
  ASSERT_TRUE(lists.PopUp().Item(kPopMoreInformation)->isVisible());
  lists.PopUp().Item(kPopMoreInformation)->trigger();
  ExpectOpen(*window, "pc-01", kDevicePageOverview);
  // The dashboard's double click: the Graphs page.
  window->Dashboard().DoubleClick("srv-01", std::string("Servers"), 2, false);
  ExpectOpen(*window, "srv-01", kDevicePageGraphs);
  // The status list's: the _Monitors page, which holds the busy count.
  window->Dashboard().DoubleClick("srv-01", std::string("Servers"), 2, true);
  ExpectOpen(*window, "srv-01", kDevicePageMonitors);

  // Closing gives the count back: the main window mounts again.
  Windows(*window)[0]->close();
  window->Tick();
  window->Tick();
  EXPECT_TRUE(Windows(*window).empty());
  EXPECT_FALSE(window->BusyNow());
}

// Enter on another device reuses the open device window: changes not
// applied there are asked about first, as a close asks ("No" keeps them
// with their device; Enter on that device keeps them too), and the window
// comes in front of the main window either way. Before, the changes were
// dropped unasked and the window stayed behind the main window.
TEST_F(DeviceWindowOpeningTest, AReusedWindowAsksAboutUnappliedChangesAndComesToTheFront) {
  const auto window = MountedWithRecordsOfEveryKind();  // a console that may change the devices
  window->show();
  ListPages& lists = window->Lists();
  window->MasterPanel().setCurrentIndex(1);
  Select(*window, "pc-01");
  lists.DoubleClick(ListPages::kDevices);
  ExpectOpen(*window, "pc-01", kDevicePageOverview);
  TDeviceInfo& device = *Windows(*window)[0];
  ASSERT_TRUE(device.SelectPage(kDevicePageSettings));
  auto* ignore = device.findChild<QCheckBox*>(QStringLiteral("IgnoreDevice"));
  ASSERT_NE(ignore, nullptr);
  ignore->click();
  ASSERT_TRUE(device.HasUnappliedChanges());
  // Enter in the device list, the main window in front.
  const auto enterOn = [&](const char* name, MessageResult answer) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    services.messages.shown.clear();
    services.messages.answers = {answer};
    Select(*window, name);
    QTest::keyClick(lists.View(ListPages::kDevices), Qt::Key_Return);
    window->Tick();
  };

  enterOn("srv-01", MessageResult::kNo);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, InformationWindow::ReuseQuestion("srv-01"));
  EXPECT_EQ(services.messages.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(device.windowTitle(), "pc-01") << "\"No\" keeps the device";
  EXPECT_TRUE(ignore->isChecked()) << "and its changes";
  EXPECT_TRUE(device.HasUnappliedChanges());
  EXPECT_TRUE(QTest::qWaitForWindowActive(&device)) << "in front, where the user sees why";

  enterOn("pc-01", MessageResult::kYes);
  EXPECT_TRUE(services.messages.shown.empty()) << "its own device: nothing to ask";
  EXPECT_EQ(device.windowTitle(), "pc-01");
  EXPECT_TRUE(device.HasUnappliedChanges());
  EXPECT_TRUE(QTest::qWaitForWindowActive(&device));

  enterOn("srv-01", MessageResult::kYes);
  EXPECT_EQ(services.messages.shown.size(), 1u);
  ExpectOpen(*window, "srv-01", kDevicePageOverview);
  EXPECT_FALSE(device.HasUnappliedChanges()) << "\"Yes\" let the changes go";
  EXPECT_TRUE(QTest::qWaitForWindowActive(&device));
  EXPECT_EQ(Windows(*window).size(), 1u) << "one window, reused";
}

TEST_F(DeviceWindowOpeningTest, TheMonitorMatrixsDoubleClickOpensTheMonitorsPage) {
  const auto window = Mounted();
  ListPages& lists = window->Lists();
  window->MasterPanel().setCurrentIndex(3);
  // srv-01 under the matrix's "Error" head.
  const RowTreeModel& monitors = *lists.Model(ListPages::kMonitors);
  const QModelIndex head = monitors.index(0, 0);
  ASSERT_GT(monitors.rowCount(head), 0);
  const QModelIndex row = monitors.index(0, 0, head);
  ASSERT_EQ(row.data().toString().toStdString(), "srv-01");
  lists.View(ListPages::kMonitors)->setCurrentIndex(row);
  lists.DoubleClick(ListPages::kMonitors);
  ExpectOpen(*window, "srv-01", kDevicePageMonitors);
}

TEST_F(DeviceWindowOpeningTest, TheEventListsDoubleClickOpensTheMonitorsPage) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  const auto window = Make();
  ASSERT_NO_FATAL_FAILURE(ShowEventList(*window));
  ListPages& lists = window->Lists();
  const QAbstractItemModel& events = *lists.Model(ListPages::kEvents);
  QModelIndex row;
  for (int top = 0; top < events.rowCount() && !row.isValid(); ++top) {
    const QModelIndex head = events.index(top, 0);
    for (int i = 0; i < events.rowCount(head); ++i) {
      if (events.index(i, 1, head).data().toString() == "srv-01") row = events.index(i, 0, head);
    }
  }
  ASSERT_TRUE(row.isValid());
  lists.View(ListPages::kEvents)->setCurrentIndex(row);
  lists.DoubleClick(ListPages::kEvents);
  ExpectOpen(*window, "srv-01", kDevicePageMonitors);
}

// A group's head in the event list reads across the row (heads of one day
// read alike in the first column alone); an entry keeps its columns, and
// without groups nothing spans.
TEST_F(DeviceWindowOpeningTest, TheEventListsHeadsReadAcrossTheRow) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  const auto window = Make();
  ASSERT_NO_FATAL_FAILURE(ShowEventList(*window));
  ListPages& lists = window->Lists();
  const QAbstractItemModel& events = *lists.Model(ListPages::kEvents);
  const RowTreeView& view = *lists.View(ListPages::kEvents);
  ASSERT_GT(events.rowCount(), 0);
  for (int top = 0; top < events.rowCount(); ++top) {
    const QModelIndex head = events.index(top, 0);
    ASSERT_GT(events.rowCount(head), 0) << "grouped by date: every top row is a head";
    EXPECT_TRUE(view.isFirstColumnSpanned(top, QModelIndex())) << head.data().toString().toStdString();
    EXPECT_FALSE(view.isFirstColumnSpanned(0, head));
  }
  window->Setup().sortInformation = kEventOrderArrival;
  window->Setup().refreshInformation = true;
  ASSERT_TRUE(TickUntil(*window, [&] { return !window->Setup().refreshInformation; }));
  ASSERT_GT(events.rowCount(), 0);
  for (int top = 0; top < events.rowCount(); ++top) {
    EXPECT_EQ(events.rowCount(events.index(top, 0)), 0);
    EXPECT_FALSE(view.isFirstColumnSpanned(top, QModelIndex()));
  }
}

// "Remote Desktop" in the device window, with the remote-desktop program
// missing: the message names the program, and the main window's status bar
// says the same in place of what it said before.
TEST_F(DeviceWindowOpeningTest, ARemoteDesktopProgramNotFoundIsNamed) {
  programFinder = [](const std::string& program) { return program != "xfreerdp"; };
  const auto window = Mounted();
  window->MasterPanel().setCurrentIndex(1);
  Select(*window, "srv-01");
  window->Lists().DoubleClick(ListPages::kDevices);
  ExpectOpen(*window, "srv-01", kDevicePageOverview);
  TDeviceInfo& device = *Windows(*window)[0];
  QAction* rdp = device.findChild<QAction*>(QStringLiteral("RemoteDesktop1"));
  ASSERT_NE(rdp, nullptr);
  services.messages.shown.clear();
  rdp->trigger();
  window->Tick();
  const std::string text = "Could not locate the program \"xfreerdp\"";
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, text);
  EXPECT_EQ(services.messages.shown[0].caption, "Not found");
  EXPECT_TRUE(services.shell.started.empty());
  EXPECT_NE(window->StatusText().find(text), std::string::npos) << window->StatusText();
}

// The windows offer a tool only where it can run: "Remote Desktop" where
// the client's program is found (as the list's pop-up does), "Send mail"
// for a user with mail enabled and an address (its domain's).
TEST_F(DeviceWindowOpeningTest, WindowsOfferRemoteDesktopAndMailOnlyWhereTheyCanRun) {
  test::DatabaseBuilder builder;
  AddScannedServers(builder);
  builder.AddDomain(DomainWorkGroup("lab", 5, nullptr));
  DynamicData anna = test::MakeNode(4, "anna", 0, 5);
  anna.optionsB |= 0x20;  // mail enabled
  builder.AddNode(anna);
  DynamicData bert = test::MakeNode(5, "bert", 0, 5);
  bert.optionsB &= ~0x20u;  // mail not enabled
  builder.AddNode(bert);
  DynamicData carl = test::MakeNode(6, "carl", 0, 0xFFFE);
  carl.optionsB |= 0x20;  // enabled, but no domain gives an address
  builder.AddNode(carl);
  const auto window = MountedWindow(builder);
  for (const bool found : {true, false}) {
    SCOPED_TRACE(found ? "client found" : "client missing");
    window->SetProgramFinder([found](const std::string& program) { return found || program != "xfreerdp"; });
    window->Core().MainRecord().Post(1, 1, 2, 0);
    window->Tick();
    window->Tick();
    const std::vector<TDeviceInfo*> devices = Windows(*window);
    ASSERT_EQ(devices.size(), 1u);
    QAction* rdp = devices[0]->findChild<QAction*>(QStringLiteral("RemoteDesktop1"));
    ASSERT_NE(rdp, nullptr);
    EXPECT_EQ(rdp->isVisible(), found);
    devices[0]->close();
    window->Tick();
    window->Tick();
  }
  for (const auto& [id, offered] : {std::pair{4u, true}, std::pair{5u, false}, std::pair{6u, false}}) {
    window->Core().MainRecord().Post(2, 3, id, 0);
    window->Tick();
    window->Tick();
    const std::vector<TUserInformation*> users = OpenWindowsOf<TUserInformation>(*window, 2);
    ASSERT_EQ(users.size(), 1u);
    QAction* mail = users[0]->findChild<QAction*>(QStringLiteral("SendMail1"));
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->isVisible(), offered) << "user " << id;
    users[0]->close();
    window->Tick();
    window->Tick();
  }
}

}  // namespace
}  // namespace qv
