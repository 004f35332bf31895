// Links between tool windows, followed through the main window's own ticks
// as a user follows them: the notification centre's "Settings" opens the
// settings window on its "Mail server" page; a port added through the ping
// and port-scan window's Options > "Port editor" shows in that open
// window's list of ports.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

#include "common/records/port_mappings.h"
#include "console/settings/qt/settings_window.h"
#include "console/tools/qt/notification_center.h"
#include "console/tools/qt/ping_scan_window.h"
#include "console/tools/qt/port_editor.h"
#include "console/tools/qt/port_editor_dialog.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class ToolWindowLinksTest : public test::MainWindowFixture {
 protected:
  ToolWindowLinksTest() : MainWindowFixture("tool-window-links-test") {}
  auto Mounted() {
    test::DatabaseBuilder builder;
    builder.settings.scansPerformed = 1;
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
    PortMappings ports(kPortMapTcpPorts);
    ports.Add({80, "http", false, false}, false);
    builder.AddPortBlock(ports);
    return MountedWindow(builder);
  }
  static void Ticks(TQuorvantis& window, int count = 3) {
    for (int i = 0; i < count; ++i) window.Tick();
  }
  static QAction* MenuItem(QWidget& window, const QString& text) {
    for (QAction* action : window.findChildren<QAction*>()) {
      if (action->iconText() == text) return action;
    }
    return nullptr;
  }
};

TEST_F(ToolWindowLinksTest, TheNotificationCentresSettingsLinkOpensTheMailServerPage) {
  const auto window = Mounted();
  window->Core().MainRecord().Post(18, 1, 0, 0);
  Ticks(*window);
  auto centres = OpenWindowsOf<TNotificationCenter>(*window, 18);
  ASSERT_EQ(centres.size(), 1u);
  TNotificationCenter& centre = *centres[0];
  centre.Tabs().setCurrentIndex(TNotificationCenter::kMailForward);
  ASSERT_TRUE(centre.SettingsLink().isVisibleTo(&centre));
  EXPECT_EQ(centre.SettingsLink().text(), QStringLiteral("Settings"));
  centre.SettingsLink().click();
  Ticks(*window);
  auto settings = OpenWindowsOf<TPreferences>(*window, TPreferences::kKind);
  ASSERT_EQ(settings.size(), 1u);
  ASSERT_NE(settings[0], nullptr);
  EXPECT_TRUE(settings[0]->isVisible());
  ASSERT_NE(settings[0]->Frame().Active(), nullptr);
  EXPECT_EQ(settings[0]->Frame().Active()->Tag(), 1305);
}

TEST_F(ToolWindowLinksTest, APortAddedInThePortEditorShowsInTheOpenPingWindow) {
  const auto window = Mounted();
  window->Core().MainRecord().Post(10, 1, 0, 0);
  Ticks(*window);
  auto pings = OpenWindowsOf<TPingAndScan>(*window, 10);
  ASSERT_EQ(pings.size(), 1u);
  TPingAndScan& ping = *pings[0];
  const auto items = [&ping] {
    QStringList texts;
    for (int i = 0; i < ping.PortListBox().count(); ++i) texts << ping.PortListBox().item(i)->text();
    return texts;
  };
  ASSERT_EQ(items(), QStringList{"http [80]"});
  ping.PortListBox().item(0)->setCheckState(Qt::Checked);

  QAction* portEditor = MenuItem(ping, QStringLiteral("Port editor"));
  ASSERT_NE(portEditor, nullptr);
  portEditor->trigger();
  Ticks(*window, 4);
  auto editors = OpenWindowsOf<TTCPPortEditor>(*window, 21);
  ASSERT_EQ(editors.size(), 1u) << "the settings window hands the port editor on";
  TTCPPortEditor& editor = *editors[0];
  editor.SetDialogRunner([](TTCPPortEditorDialog& dialog) {
    dialog.PortNumber().setValue(8443);
    dialog.PortName().setText(QStringLiteral("alt-https"));
    dialog.PortSaveClick();
    return dialog.result();
  });
  editor.EditPort(true);
  Ticks(*window);
  EXPECT_EQ(items(), (QStringList{"alt-https [8443]", "http [80]"}));
  // The user's check stays on its port.
  const QList<QListWidgetItem*> http = ping.PortListBox().findItems(QStringLiteral("http [80]"), Qt::MatchExactly);
  ASSERT_EQ(http.size(), 1);
  EXPECT_EQ(http[0]->checkState(), Qt::Checked);
}

}  // namespace
}  // namespace qv
