// The settings window reached as the user reaches it: the orders of group
// 11 that "Setup", "Choose fields", the database icon, the service page's
// buttons and "Add Devices" post, run through the main window's ticks.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "common/presentation/graph_engine.h"
#include "common/records/engine_data_store.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/graph_collection.h"
#include "console/information/graph_pane.h"
#include "console/reports/qt/graph_window.h"
#include "console/settings/qt/settings_window.h"
#include "console/tools/qt/port_editor.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class SettingsWindowOpeningTest : public test::MainWindowFixture {
 protected:
  SettingsWindowOpeningTest() : MainWindowFixture("settings-window-opening-test") {}
  std::unique_ptr<TQuorvantis> Mounted() {
    test::DatabaseBuilder builder;
    builder.settings.scansPerformed = 1;
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
    return MountedWindow(builder);
  }
  static void Order(TQuorvantis& window, int32_t command, int64_t data = 0) {
    window.Core().MainRecord().Post(11, command, data, 0);
    window.Tick();
    window.Tick();
  }
  static std::vector<TPreferences*> Open(TQuorvantis& window) {
    return OpenWindowsOf<TPreferences>(window, TPreferences::kKind);
  }
};

TEST_F(SettingsWindowOpeningTest, EveryOrderReachesOneShownWindowOnItsPage) {
  const auto window = Mounted();
  Order(*window, 1);
  auto open = Open(*window);
  ASSERT_EQ(open.size(), 1u);
  ASSERT_NE(open[0], nullptr);
  TPreferences& settings = *open[0];
  EXPECT_TRUE(settings.isVisible());
  EXPECT_EQ(settings.Frame().Active()->Tag(), 1);
  EXPECT_EQ(settings.windowTitle(), "Quorvantis Server Monitoring setup | Behavior");

  struct Case {
    int32_t command;
    int32_t shown;  // the page's tag afterwards
    bool busy;
  } cases[] = {
      {301, 301, true},   // "_Settings" holds the main window busy
      {307, 307, true},   // another "_" page: still one count
      {4711, 307, true},  // an unknown tag: shown on the page that was active
      {1308, 309, true},  // "Add Devices": the discovery page
      {200, 200, true},   // the database icon: "_Information"
      {2, 2, false},      // a console page gives the count back
      {6, 6, false},      // "Choose fields"
  };
  for (const Case& c : cases) {
    Order(*window, c.command);
    EXPECT_EQ(Open(*window).size(), 1u) << c.command << ": the open window takes every order";
    EXPECT_TRUE(settings.isVisible()) << c.command;
    EXPECT_EQ(settings.Frame().Active()->Tag(), c.shown) << c.command;
    EXPECT_EQ(window->BusyNow(), c.busy) << c.command;
  }
}

// The keys the console's texts promise: "Settings (F6)" (the setup wizard,
// the device list's tips) and "Press F11 for Service installation".
TEST_F(SettingsWindowOpeningTest, F6OpensTheSettingsAndF11TheServiceInstallation) {
  const auto window = Mounted();
  window->show();
  struct Case {
    Qt::Key key;
    int32_t page;
  } cases[] = {{Qt::Key_F6, 1}, {Qt::Key_F11, 302}};
  for (const Case& c : cases) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), c.key);
    window->Tick();
    window->Tick();
    ASSERT_EQ(Open(*window).size(), 1u) << c.key;
    EXPECT_TRUE(Open(*window)[0]->isVisible()) << c.key;
    EXPECT_EQ(Open(*window)[0]->Frame().Active()->Tag(), c.page) << c.key;
  }
}

// Each graph travels as its order's payload into the graph window, which
// takes both graphs of every click.
TEST_F(SettingsWindowOpeningTest, TheUtilisationButtonsHandTheirGraphsToTheGraphWindow) {
  const auto window = Mounted();
  Order(*window, 200);
  ASSERT_EQ(Open(*window).size(), 1u);
  auto* button = Open(*window)[0]->findChild<QPushButton*>(QStringLiteral("UsageC"));
  ASSERT_NE(button, nullptr);
  button->click();
  button->click();
  window->Tick();
  window->Tick();
  const auto graphs = OpenWindowsOf<TGraphUI>(*window, 3);
  ASSERT_EQ(graphs.size(), 1u);
  EXPECT_EQ(graphs[0]->Pane().Graphs().Size(), 4u);
  EXPECT_EQ(graphs[0]->Pane().Graphs().At(0)->Name(), "Max. Computers");
  EXPECT_TRUE(window->BusyNow()) << "the graphs did not drop the busy count";
}

TEST_F(SettingsWindowOpeningTest, ClosingOnABusyPageGivesTheCountBack) {
  const auto window = Mounted();
  Order(*window, 309);
  ASSERT_EQ(Open(*window).size(), 1u);
  EXPECT_TRUE(window->BusyNow());
  Open(*window)[0]->close();
  window->Tick();
  window->Tick();
  EXPECT_FALSE(window->BusyNow());
  EXPECT_TRUE(Open(*window).empty());
}

TEST_F(SettingsWindowOpeningTest, ThePortEditorOrderOpensThePortEditorAndNoSettingsWindow) {
  const auto window = Mounted();
  Order(*window, 1306);
  window->Tick();
  for (TPreferences* settings : Open(*window)) EXPECT_FALSE(settings->isVisible());
  window->Tick();
  EXPECT_TRUE(Open(*window).empty()) << "the window made for the order closed unshown";
  EXPECT_EQ(OpenWindowsOf<TTCPPortEditor>(*window, 21).size(), 1u);
}

TEST_F(SettingsWindowOpeningTest, ARestrictedConsoleShowsServicePagesReadOnlyAndHidesAdvancedOptions) {
  // The engine's defaults: every restriction bit, and this console is
  // refused by the write-access list.
  const auto window = Mounted();
  Order(*window, 307);
  Order(*window, 303);
  TPreferences& settings = *Open(*window).at(0);
  ASSERT_EQ(settings.Frame().Active()->Tag(), 307) << "\"Advanced options\" cannot be chosen";
  QWidget* page = settings.PageStack().currentWidget();
  EXPECT_EQ(page->objectName(), "_Log settings");
  ASSERT_NE(page->findChild<QWidget*>("Log_Level"), nullptr);
  const bool denied = !settings.Frame().ActiveState().enabled;
  EXPECT_EQ(settings.ApplyButton().isVisibleTo(&settings), !denied);
  EXPECT_EQ(settings.StatusLabel().isEnabled(), denied);
  EXPECT_EQ(page->isEnabled(), !denied);
  EXPECT_TRUE(denied);
}

// The pages of the logins, the lists, the mail server and the maker's
// service, reached by the orders that the domain window, the notification
// centre and Help post, each in its own layout.
TEST_F(SettingsWindowOpeningTest, SecurityMailAndAboutOrdersShowThePagesOwnWidgets) {
  // A console the write-access list admits: "Security" is not hidden.
  test::DatabaseBuilder builder;
  builder.settings.scansPerformed = 1;
  builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
  const auto window = MountedWindow(builder);
  struct Case {
    int32_t command;
    const char* widget;  // a widget only the page's own layout has
  } cases[] = {
      {1310, "LoginList"}, {1304, "Access_Deny"}, {1305, "SMTP_RequireTLS"},
      {101, "TechUsage"},  {102, "PageControl1"}, {309, "IgnoreBox"},
  };
  for (const Case& c : cases) {
    Order(*window, c.command);
    TPreferences& settings = *Open(*window).at(0);
    ASSERT_NE(settings.Frame().Active(), nullptr) << c.command;
    ASSERT_EQ(settings.Frame().Active()->Tag(), c.command);
    QWidget* page = settings.PageStack().currentWidget();
    EXPECT_NE(page->findChild<QWidget*>(c.widget), nullptr) << c.command;
  }
  TPreferences& settings = *Open(*window).at(0);
  Order(*window, 1310);
  EXPECT_NE(settings.PageStack().currentWidget()->findChild<RowTreeView*>("LoginList"), nullptr);
  Order(*window, 102);
  EXPECT_NE(settings.PageStack().currentWidget()->findChild<QTabWidget*>("PageControl1"), nullptr);
}

TEST_F(SettingsWindowOpeningTest, TheToolsItemServiceInstallationShowsTheServicePage) {
  const auto window = Mounted();
  QAction* item = window->findChild<QAction*>("Servicesetup1");
  ASSERT_NE(item, nullptr);
  item->trigger();
  window->Tick();
  window->Tick();
  const auto open = Open(*window);
  ASSERT_EQ(open.size(), 1u);
  TPreferences& settings = *open[0];
  EXPECT_TRUE(settings.isVisible());
  ASSERT_EQ(settings.Frame().Active()->Tag(), 302);
  EXPECT_EQ(settings.windowTitle(), "Quorvantis Server Monitoring setup | Service installation");
  QWidget* page = settings.PageStack().currentWidget();
  ASSERT_NE(page->findChild<QWidget*>("ServiceStatus"), nullptr);
  ASSERT_NE(page->findChild<QWidget*>("ServiceInstall"), nullptr);
  EXPECT_FALSE(settings.ApplyButton().isVisibleTo(&settings)) << "nothing on this page is applied";
  EXPECT_FALSE(settings.StatusLabel().isEnabled());
  EXPECT_TRUE(window->BusyNow()) << "a \"_\" page holds the main window busy";
}

}  // namespace
}  // namespace qv
