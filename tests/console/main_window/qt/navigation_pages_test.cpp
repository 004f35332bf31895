#include "console/main_window/qt/navigation_pages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "common/presentation/graph_engine.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/icon_theme.h"
#include "console/information/graph_pane.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "platform/registry.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

DateTime At(int day, int hour, int minute) { return *DateTime::FromCivil({2026, 5, day, hour, minute}); }

class NavigationPagesTest : public test::MainWindowFixture {
 protected:
  NavigationPagesTest() : MainWindowFixture("navigation-test") {}

  // Two devices and a user in domain "lab", which the last scan saw, and
  // three scans of history: devices 10, 11, 12, users 4, 5, 6, scan times
  // 40, 41 and 42 seconds, a day apart. This console may commit unless
  // `denyWrites` (the engine's default: no one on the list may) and is then
  // restricted by `restriction`.
  void WriteDatabase(bool denyWrites = false, uint32_t restriction = 0, bool withEvents = false) {
    test::DatabaseBuilder builder;
    if (withEvents) {
      builder.eventsRecord = test::EventsRecord({"Disk C below 10%", "Disk D below 10%"}, TimeTag::Pack(At(3, 9, 30)));
      builder.settings.eventsScanTimeTag = TimeTag::Pack(At(3, 9, 30));
    }
    if (!denyWrites) builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
    builder.settings.restrictionWord = restriction;
    const uint32_t last = TimeTag::Pack(At(3, 9, 30));
    DomainWorkGroup lab("lab", 5, nullptr);
    lab.lastSeen = TimeTag::FromRaw(last);
    builder.AddDomain(lab);
    DynamicData server = test::MakeNode(1, "Server01", 1, 5);
    server.basic.pingResult = 0x1005;
    builder.AddNode(server);
    builder.AddNode(test::MakeNode(2, "pc2", 1, 5));
    builder.AddNode(test::MakeNode(3, "anna", 0, 5));
    builder.settings.scansPerformed = 3;
    builder.settings.lastScanEngine = At(3, 9, 12).Value();
    builder.settings.lastScan = At(3, 9, 30).Value();
    builder.settings.lastScanTimeTag = last;
    builder.settings.idleMinutes = 60;
    for (int day = 1; day <= 3; ++day) {
      ScanHistoryRecord scan;
      scan.scanTime = TimeTag::Pack(At(day, 9, 30));
      scan.devices = static_cast<uint32_t>(9 + day);
      scan.users = static_cast<uint32_t>(3 + day);
      scan.scanSeconds = static_cast<uint32_t>(39 + day);
      builder.history.push_back(scan);
    }
    ASSERT_EQ(builder.Write(Db()), 1);
  }
  // Mounts the database and ticks until the take-over has put the graphs
  // back (or 10 s pass).
  bool MountAndTakeOver(TQuorvantis& window) {
    if (window.MountDatabaseFile(Db()) != 1) return false;
    return TickUntil(window,
                     [&] { return !lines.empty() && !window.NavigationParts().DevicePane().Graphs().Empty(); });
  }
  static std::string Text(const QLabel& label) { return label.text().toStdString(); }
};

TEST_F(NavigationPagesTest, TheThreePagesAndTheirButtonsPostTheirTagsOrders) {
  const auto window = Make();
  QTabWidget& navigation = window->Navigation();
  EXPECT_EQ(navigation.tabText(1), "Trend");
  EXPECT_EQ(navigation.tabText(3), "Domains");
  EXPECT_EQ(navigation.tabText(2), "Monitors");
  struct Case {
    const char* button;
    int32_t group, command;
  } cases[] = {{"JvImgBtn5", 3, 1},
               {"DomInfo", 17, 1},
               {"DomainReportLink", 16, 1},
               {"ShowServiceSettings", 11, 301},
               {"ShowServiceInstall", 11, 302}};
  for (const Case& c : cases) {
    auto* button = window->findChild<QPushButton*>(c.button);
    ASSERT_NE(button, nullptr) << c.button;
    button->click();
    const std::vector<TovaOrderItem> orders = window->Core().MainRecord().TakeOrders();
    ASSERT_EQ(orders.size(), 1u) << c.button;
    EXPECT_EQ(orders[0].group, c.group) << c.button;
    EXPECT_EQ(orders[0].command, c.command) << c.button;
  }
  EXPECT_EQ(window->findChild<QLabel*>("PanelDevices")->text(), "Devices");
  EXPECT_EQ(window->findChild<QLabel*>("ScanTimePanelDivider")->text(), "Scan time");
  // Not polled yet: the details wait.
  window->NavigationParts().ShowServiceState();
  EXPECT_EQ(window->NavigationParts().ServiceDetails().toPlainText(), "Updating...");
}

TEST_F(NavigationPagesTest, TakeOverPutsTheHistoryGraphsBackAndUnmountTakesThemOut) {
  WriteDatabase();
  const auto window = Make();
  NavigationPages& pages = window->NavigationParts();
  ASSERT_TRUE(MountAndTakeOver(*window));
  struct Case {
    GraphPane* pane;
    const char* name;
  } cases[] = {{&pages.DevicePane(), "Devices"}, {&pages.ScanTimePane(), "Scan time (sec)"},
               {&pages.UserPane(), "Users"}};
  const double nextScan = At(3, 10, 30).Value();
  for (const Case& c : cases) {
    ASSERT_EQ(c.pane->Graphs().Size(), 1u) << c.name;
    ASSERT_NE(c.pane->Current(), nullptr) << c.name;
    EXPECT_EQ(c.pane->Current()->Name(), c.name);
    EXPECT_NEAR(c.pane->TrendTime, nextScan, 1e-6) << c.name;
  }
  // The service page (run by the take-over) reads the last scan and the trend
  // at the next scan: scan times 40, 41, 42 a day apart expect 42 an hour on.
  EXPECT_EQ(Text(pages.ScanTimeCaption()), "Scan time (42s. Next: 42s)");

  window->Navigation().setCurrentIndex(NavigationPages::kTrendPage);
  EXPECT_EQ(Text(pages.DevicesCaption()), "2 devices (next: 12)");
  EXPECT_EQ(Text(pages.UsersCaption()), "1 users (next: 6)");
  EXPECT_EQ(pages.TrendImage(), 20);  // 3 now, 18 expected
  EXPECT_TRUE(window->findChild<QAction*>("Domains1")->isEnabled());

  window->Core().MainRecord().Post(0, 7, 0, 0);
  window->Tick();
  EXPECT_FALSE(window->Setup().IsMounted());
  for (const Case& c : cases) EXPECT_TRUE(c.pane->Graphs().Empty()) << c.name;
  window->Refresh(1);
  EXPECT_EQ(Text(pages.DevicesCaption()), "2 devices (next: 12)") << "captions wait for a mounted state";
  EXPECT_FALSE(window->findChild<QAction*>("Domains1")->isEnabled());
  EXPECT_EQ(window->Navigation().tabText(NavigationPages::kDomainPage), "Domains");
  EXPECT_EQ(pages.DomainModel().rowCount(), 0);
}

TEST_F(NavigationPagesTest, MountStateCommitsDomainsAndMenus) {
  WriteDatabase(false, 0, true);
  const auto window = Make();
  NavigationPages& pages = window->NavigationParts();
  EXPECT_EQ(Text(pages.MountPanel()), "Not mounted");
  EXPECT_EQ(window->statusBar()->toolTip().toStdString(), "Not mounted\n");
  EXPECT_FALSE(window->findChild<QAction*>("RefreshDB")->isEnabled());
  EXPECT_FALSE(window->findChild<QAction*>("TCPPortlisteditor1")->isEnabled());
  ASSERT_TRUE(MountAndTakeOver(*window));

  EXPECT_EQ(Text(pages.MountPanel()), "2026-05-03, 09:30");
  const std::string hint = window->statusBar()->toolTip().toStdString();
  EXPECT_EQ(hint.rfind("Mounted\n", 0), 0u) << hint;
  EXPECT_NE(hint.find("Scan ended: 2026-05-03, 09:30"), std::string::npos) << hint;
  const uint8_t payload[8] = {};
  for (int i = 0; i < 3; ++i) ASSERT_GT(window->Setup().Commit("EventState", payload, sizeof payload), 0);
  window->Refresh(1);
  EXPECT_EQ(Text(pages.MountPanel()), "2026-05-03, 09:30 {3}");

  // The domain the last scan saw, with its online device and user count.
  EXPECT_EQ(window->Navigation().tabText(NavigationPages::kDomainPage), "Domains (1 online)");
  RowTreeModel& domains = pages.DomainModel();
  ASSERT_EQ(domains.rowCount(), 1);
  EXPECT_EQ(domains.index(0, 0).data().toString(), "lab");
  EXPECT_EQ(domains.index(0, 0, domains.index(0, 0)).data().toString(), "1 devices");

  // Menus: "Refresh" waits while the console is busy.
  EXPECT_TRUE(window->findChild<QAction*>("RefreshDB")->isEnabled());
  window->Core().MainRecord().Post(0, 1000, 0, 0);
  window->Tick();
  EXPECT_FALSE(window->findChild<QAction*>("RefreshDB")->isEnabled());
  EXPECT_TRUE(window->findChild<QAction*>("Devicewizard1")->isEnabled());
  EXPECT_TRUE(window->findChild<QAction*>("Domainreport2")->isEnabled());
  EXPECT_EQ(window->Navigation().tabText(NavigationPages::kMonitorsPage).toStdString(), "Monitors - 2 events");
  EXPECT_EQ(pages.MonitorsImage(), 17);
}

TEST_F(NavigationPagesTest, TheWindowItsStatusIconsAndItsPagesShowTheirImages) {
  WriteDatabase(false, 0, true);
  const auto window = Make();
  NavigationPages& pages = window->NavigationParts();
  // The application's icon, on the window and for every window without one.
  EXPECT_FALSE(window->windowIcon().isNull());
  EXPECT_EQ(window->windowIcon().cacheKey(), ApplicationIcon().cacheKey());
  EXPECT_EQ(QApplication::windowIcon().cacheKey(), ApplicationIcon().cacheKey());
  ASSERT_TRUE(MountAndTakeOver(*window));
  window->Refresh(1);

  // The status bar's database and service icons.
  auto* database = window->findChild<QLabel*>("DBIcon");
  auto* service = window->findChild<QLabel*>("IconService");
  ASSERT_NE(database, nullptr);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(ShownConsoleImage(*database), pages.DatabaseImage());
  EXPECT_EQ(pages.DatabaseImage(), 43);  // mounted
  EXPECT_FALSE(database->pixmap().isNull());
  EXPECT_EQ(ShownConsoleImage(*service), pages.ServiceImage());
  EXPECT_FALSE(service->pixmap().isNull());
  // The "Monitors" and "Trend" pages' images.
  const QTabWidget& navigation = window->Navigation();
  EXPECT_EQ(pages.MonitorsImage(), 17);
  EXPECT_EQ(navigation.tabIcon(NavigationPages::kMonitorsPage).cacheKey(), ConsoleImage(17).cacheKey());
  EXPECT_FALSE(navigation.tabIcon(NavigationPages::kTrendPage).isNull());
  EXPECT_EQ(navigation.tabIcon(NavigationPages::kTrendPage).cacheKey(),
            ConsoleImage(pages.TrendPageImage()).cacheKey());
  // The domain overview's rows: the domain's image.
  RowTreeModel& domains = pages.DomainModel();
  ASSERT_EQ(domains.rowCount(), 1);
  EXPECT_FALSE(domains.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

TEST_F(NavigationPagesTest, ARestrictedConsoleLosesTheReportsItsRestrictionNames) {
  struct Case {
    bool denyWrites;
    uint32_t restriction;
    bool domainReport, dataAnalysis;
  } cases[] = {{true, 0x1FF, false, false},  // the engine's defaults
               {true, kRestrictDomainReport, false, true},
               {true, kRestrictDataAnalysis | kRestrictNotes, true, false},
               {true, 0, true, true},  // no restriction: not a restricted console
               {false, 0x1FF, true, true}};  // a console that may commit
  for (const Case& c : cases) {
    std::filesystem::remove(Db());
    WriteDatabase(c.denyWrites, c.restriction);
    lines.clear();
    const auto window = Make();
    ASSERT_TRUE(MountAndTakeOver(*window));
    EXPECT_EQ(window->findChild<QAction*>("Domainreport2")->isEnabled(), c.domainReport) << c.restriction;
    EXPECT_EQ(window->findChild<QAction*>("Dataanalysis2")->isEnabled(), c.dataAnalysis) << c.restriction;
  }
}

// A console the write-access list refuses says why where the mount state
// shows: the status bar's text after the state (with "Kioskmode." when the
// restriction word greys its pages) and the status bar's hint.
TEST_F(NavigationPagesTest, ARefusedConsoleSaysWhyBesideTheMountState) {
  const std::string reason = "This console is not on the database's write-access list.";
  struct Case {
    bool denyWrites;
    uint32_t restriction;
    std::string prefix;  // after the state, before "| "
  } cases[] = {{true, 0x1FF, "Kioskmode. " + reason + " "},
               {true, 0, reason + " "},
               {false, 0x1FF, ""}};  // a console that may commit
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    std::filesystem::remove(Db());
    WriteDatabase(c.denyWrites, c.restriction);
    lines.clear();
    const auto window = Make();
    ASSERT_TRUE(MountAndTakeOver(*window));
    window->SetStatusText("Ready", false);
    const std::string status = window->StatusText();
    if (c.prefix.empty()) {
      EXPECT_EQ(status.find("write-access"), std::string::npos) << status;
    } else {
      const size_t bar = status.find("| Ready");
      ASSERT_NE(bar, std::string::npos) << status;
      const std::string beforeBar = status.substr(0, bar);
      EXPECT_EQ(beforeBar.substr(beforeBar.size() - std::min(beforeBar.size(), c.prefix.size())), c.prefix)
          << status;
    }
    const std::string hint = window->statusBar()->toolTip().toStdString();
    EXPECT_EQ(hint.find(reason) != std::string::npos, !c.prefix.empty()) << hint;
  }
}

TEST_F(NavigationPagesTest, TrayTipMenuAndClicks) {
  WriteDatabase();
  const auto window = Make();
  EXPECT_TRUE(services.tray.shown);
  EXPECT_EQ(services.tray.toolTip, "Quorvantis User Client");
  ASSERT_EQ(services.tray.menu.size(), 2u);
  EXPECT_EQ(services.tray.menu[0].caption, "Show");
  EXPECT_EQ(services.tray.menu[1].caption, "Exit");
  ASSERT_TRUE(MountAndTakeOver(*window));
  window->Refresh(1);
  const std::string tip = services.tray.toolTip;
  EXPECT_EQ(tip.rfind("Quorvantis User Client: 2026-05-03, 09:30\r", 0), 0u) << tip;
  EXPECT_LE(tip.size(), 127u);

  // A left click brings the hidden window back.
  window->hide();
  services.tray.Click(TrayClick::kLeft);
  EXPECT_TRUE(window->isVisible());
  window->OrderTimer().stop();
  window->hide();
  services.tray.menu[0].run();
  EXPECT_TRUE(window->isVisible());
  window->OrderTimer().stop();
}

TEST_F(NavigationPagesTest, WithoutEnableBalloonAPendingAlertIsDroppedUnseen) {
  Write("EnableBalloon", 0);
  const auto window = Make();
  window->Core().MainRecord().Post(0, 9000, 0, 0);
  window->Tick();
  EXPECT_FALSE(window->Manager().AlertPending());
  EXPECT_TRUE(services.alerts.alerts.empty());
  window->Setup().enableBalloon = true;
  window->Manager().SetAlert("Title", "Text");
  window->Tick();
  EXPECT_EQ(services.alerts.alerts, std::vector<std::string>{"Title|Text"});
}

TEST_F(NavigationPagesTest, TheTrayIconWithoutEnableTrayLeavesWithShow) {
  Write("EnableTray", 0);
  const auto window = Make();
  EXPECT_FALSE(services.tray.shown);
  services.tray.shown = true;  // shown by a minimise to the tray
  services.tray.Click(TrayClick::kLeft);
  EXPECT_FALSE(services.tray.shown);
  window->OrderTimer().stop();
}

TEST_F(NavigationPagesTest, HelpMenuEnablesTheUpdateCheckOnlyWithTheOnlineConnection) {
  InstallRegistrySettings();
  const auto window = Make();
  SetRegistrySettingsFactory({});
  auto* check = window->findChild<QAction*>("Checkforupdates1");
  ASSERT_NE(check, nullptr);
  QMenu* help = nullptr;
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    if (menu->actions().contains(check)) help = menu;
  }
  ASSERT_NE(help, nullptr);
  auto* adapter = dynamic_cast<RegistrySettingsAdapter*>(&window->Setup().Model()->RegistrySettings());
  ASSERT_NE(adapter, nullptr);
  adapter->Server().Settings().kxoEnable = false;
  emit help->aboutToShow();
  EXPECT_FALSE(check->isEnabled());
  adapter->Server().Settings().kxoEnable = true;
  emit help->aboutToShow();
  EXPECT_TRUE(check->isEnabled());
}

TEST_F(NavigationPagesTest, MovingTheSplitterKeepsTheNavigationWidth) {
  const auto window = Make();
  auto* slider = qobject_cast<QSplitter*>(window->centralWidget());
  ASSERT_NE(slider, nullptr);
  window->show();
  slider->setSizes({230, 570});
  emit slider->splitterMoved(230, 1);
  EXPECT_EQ(window->Setup().mainTabWidth, window->Navigation().width());
  EXPECT_GT(window->Setup().mainTabWidth, 0);
  window->hide();
}

}  // namespace
}  // namespace qv
