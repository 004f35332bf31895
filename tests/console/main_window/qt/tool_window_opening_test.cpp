// The ways a user reaches the notification centre and the TCP port editor
// from the main window, each through the main window's own ticks: the
// "Notifications" and "TCP Ports" menu items and the dashboard's
// "Notifications" row; the network search windows through the "Network
// search" submenu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <string>

#include "console/main_window/qt/dashboard_page.h"
#include "console/tools/qt/data_finder.h"
#include "console/tools/qt/notification_center.h"
#include "console/tools/qt/port_editor.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class ToolWindowOpeningTest : public test::MainWindowFixture {
 protected:
  ToolWindowOpeningTest() : MainWindowFixture("tool-window-opening-test") {}
  auto Mounted() {
    test::DatabaseBuilder builder;
    builder.settings.scansPerformed = 1;
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
    return MountedWindow(builder);
  }
  static void Click(TQuorvantis& window, const char* item) {
    QAction* action = window.findChild<QAction*>(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
  }
};

TEST_F(ToolWindowOpeningTest, MenuItemsOpenOneWindowEach) {
  const auto window = Mounted();
  Click(*window, "Notifications1");
  window->Tick();
  auto centres = OpenWindowsOf<TNotificationCenter>(*window, 18);
  ASSERT_EQ(centres.size(), 1u);
  ASSERT_NE(centres[0], nullptr);
  EXPECT_TRUE(centres[0]->isVisible());
  EXPECT_EQ(centres[0]->StatusText(0), "No notifications");

  Click(*window, "TCPPortlisteditor1");
  window->Tick();
  Click(*window, "TCPPortlisteditor1");
  window->Tick();
  auto editors = OpenWindowsOf<TTCPPortEditor>(*window, 21);
  ASSERT_EQ(editors.size(), 1u) << "the open editor takes the second click";
  ASSERT_NE(editors[0], nullptr);
  EXPECT_TRUE(editors[0]->isVisible());

  // The dashboard's "Notifications" row opens the centre too (the open one).
  window->Dashboard().DoubleClick("Notifications", std::nullopt, 0, false);
  window->Tick();
  EXPECT_EQ(OpenWindowsOf<TNotificationCenter>(*window, 18).size(), 1u);
}

// The "Network search" submenu of Tools holds the five search items with
// their keys; an item opens a search window of its kind, and a second item
// of another kind opens a second window.
TEST_F(ToolWindowOpeningTest, NetworkSearchItemsOpenSearchWindowsOfTheirKind) {
  const auto window = Mounted();
  QAction* services = window->findChild<QAction*>(QStringLiteral("Installedservices1"));
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services->shortcut().toString(), "Ctrl+Alt+S");
  ASSERT_FALSE(services->associatedObjects().isEmpty());
  const auto* submenu = qobject_cast<QMenu*>(services->associatedObjects().front());
  ASSERT_NE(submenu, nullptr);
  EXPECT_EQ(submenu->menuAction()->iconText(), "Network search");
  EXPECT_EQ(submenu->actions().size(), 5);

  Click(*window, "Installedservices1");
  window->Tick();
  Click(*window, "Filesandfolders1");
  window->Tick();
  auto finders = OpenWindowsOf<TDataFinder>(*window, 8);
  ASSERT_EQ(finders.size(), 2u);
  ASSERT_NE(finders[0], nullptr);
  ASSERT_NE(finders[1], nullptr);
  EXPECT_EQ(finders[0]->Kind(), SearchKind::kService);
  EXPECT_EQ(finders[1]->Kind(), SearchKind::kFile);
  EXPECT_TRUE(finders[0]->isVisible());
  EXPECT_EQ(finders[1]->Caption(), "Find File");
}

}  // namespace
}  // namespace qv
