// The main window's frame as a user drives it: the splitter beside the
// navigation pane, the list keys F2, F3, F8 and Shift+F8, the File menu's
// Unmount, the counts of the monitor page and its navigation tab, the tip
// that names the menu to mount with, and the tray's restore.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <string>

#include "console/framework/window_cascade.h"
#include "console/main_window/qt/information_pane.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/support/qt/menu_bar_item.h"

namespace qv {
namespace {

class MainWindowKeysTest : public test::MainWindowFixture {
 protected:
  MainWindowKeysTest() : MainWindowFixture("main-window-keys-test") {}

  // pc-01 and srv-01; the disk monitor's one open event on srv-01 and a
  // second event the console has deleted.
  std::unique_ptr<TQuorvantis> Mounted() {
    test::DatabaseBuilder builder;
    builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;  // the editors open
    AddScannedServers(builder);
    AddDiskMonitorEvent(builder, 2);
    builder.eventsRecord = test::EventsRecord({"disk low", "gone"}, builder.settings.lastScanTimeTag);
    const uint32_t source = 2;
    std::memcpy(builder.eventsRecord.data() + 16 + 8, &source, 4);
    // The second entry starts behind the first (36 bytes and its text);
    // its flags are the fifth word of the entry.
    const size_t second = 16 + 36 + std::strlen("disk low");
    const uint32_t deleted = kEventFlagDeleted;
    std::memcpy(builder.eventsRecord.data() + second + 16, &deleted, 4);
    return MountedWindow(builder);
  }
  static void Press(TQuorvantis& window, QKeyCombination key) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, key.key(), key.keyboardModifiers());
    window.Tick();
    window.Tick();
  }
};

TEST_F(MainWindowKeysTest, TheSavedNavigationWidthIsWhereTheSplitterStarts) {
  Write("Main_SetSize", 1);
  Write("Main_Top", 10);
  Write("Main_Left", 10);
  Write("Main_Width", 1000);
  Write("Main_Height", 700);
  Write("Main_TabWidth", 300);
  const auto window = Make();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->Navigation().width(), 300);

  // The user drags the splitter's handle 80 pixels to the right: the pane
  // follows, and its new width is what is saved.
  auto* splitter = qobject_cast<QSplitter*>(window->centralWidget());
  ASSERT_NE(splitter, nullptr);
  QWidget* handle = splitter->handle(1);
  ASSERT_NE(handle, nullptr);
  const QPoint grip(handle->width() / 2, handle->height() / 2);
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip + QPoint(80, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(80, 0));
  EXPECT_EQ(window->Navigation().width(), 380);
  EXPECT_EQ(window->Setup().mainTabWidth, 380);
  // And back again.
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip - QPoint(100, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(100, 0));
  EXPECT_EQ(window->Navigation().width(), 280);
  EXPECT_EQ(window->Setup().mainTabWidth, 280);
}

// The monitor page's tips say "press F2", "F3" and "F8"; the File menu names
// Shift+F8 for the service log. The keys work on the window, with no menu
// open.
TEST_F(MainWindowKeysTest, TheListKeysWorkOnTheWindow) {
  const auto window = Mounted();
  window->show();
  window->MasterPanel().setCurrentIndex(3);

  Press(*window, Qt::Key_F2);
  EXPECT_EQ(OpenWindowsOf<TovaWindowBase>(*window, 12).size(), 1u) << "F2: the monitor editor";
  Press(*window, Qt::Key_F3);
  EXPECT_EQ(OpenWindowsOf<TovaWindowBase>(*window, 13).size(), 1u) << "F3: the response editor";
  window->Core().CloseAllWindows();
  window->activateWindow();

  // No log file exists yet: each key names the file it looked for.
  services.messages.shown.clear();
  Press(*window, Qt::Key_F8);
  ASSERT_EQ(services.messages.shown.size(), 1u) << "F8: the event log";
  EXPECT_NE(services.messages.shown[0].text.find("_events.csv"), std::string::npos) << services.messages.shown[0].text;
  Press(*window, Qt::SHIFT | Qt::Key_F8);
  ASSERT_EQ(services.messages.shown.size(), 2u) << "Shift+F8: the service log";
  EXPECT_NE(services.messages.shown[1].text.find(".log"), std::string::npos) << services.messages.shown[1].text;

  // The menu items show their keys.
  const auto key = [&](const char* name) {
    auto* item = window->findChild<QAction*>(QString::fromLatin1(name));
    return item != nullptr ? item->shortcut().toString().toStdString() : std::string("(missing)");
  };
  EXPECT_EQ(key("Monitors1"), "F2");
  EXPECT_EQ(key("Responses1"), "F3");
  EXPECT_EQ(key("Eventlog1"), "F8");
  EXPECT_EQ(key("Servicelog1"), "Shift+F8");
}

TEST_F(MainWindowKeysTest, UnmountIsOfferedOnlyWithADatabaseMounted) {
  {
    const auto window = Make();
    window->Tick();
    QAction* unmount = test::MenuBarItem(*window, {"File", "Unmount"});
    ASSERT_NE(unmount, nullptr);
    EXPECT_FALSE(unmount->isEnabled());
  }
  const auto window = Mounted();
  QAction* unmount = test::MenuBarItem(*window, {"File", "Unmount"});
  ASSERT_NE(unmount, nullptr);
  EXPECT_TRUE(unmount->isEnabled());
  window->MasterPanel().setCurrentIndex(1);
  window->Tick();
  ASSERT_NE(window->StatusText().find("online"), std::string::npos) << window->StatusText();
  unmount->trigger();
  window->Tick();
  window->Tick();
  EXPECT_FALSE(window->Setup().IsMounted());
  EXPECT_FALSE(unmount->isEnabled());
  // The status bar says nothing more of the database it showed.
  EXPECT_EQ(window->StatusText().find("online"), std::string::npos) << window->StatusText();
  for (const std::string& text : window->PageStatus()) EXPECT_EQ(text, "");
}

// The navigation tab and the monitor page count the same events: the open
// ones, without the one the console deleted.
TEST_F(MainWindowKeysTest, TheMonitorTabAndItsPageCountTheSameEvents) {
  const auto window = Mounted();
  ASSERT_EQ(window->Setup().Model()->Events().size(), 2u);
  EXPECT_EQ(window->Navigation().tabText(2).toStdString(), "Monitors - 1 events");
  // The monitor page in its list view, which counts in the status bar.
  window->Lists().MonitorViewButton().click();
  window->MasterPanel().setCurrentIndex(3);
  const std::string shown = window->StatusText();
  EXPECT_NE(shown.find("Active monitors: 1. 1 events"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("2 events"), std::string::npos) << shown;
}

// Without a database the information page says how to mount one, naming the
// menu as it stands.
TEST_F(MainWindowKeysTest, TheStartTipNamesTheMenuAsItIs) {
  const auto window = Make();
  window->Information().RewriteInformation();
  const std::string text = window->Information().InformationText().toPlainText().toStdString();
  const std::string tip = "select File -> Open,";
  ASSERT_NE(text.find(tip), std::string::npos) << text;
  EXPECT_NE(test::MenuBarItem(*window, {"File", "Open"}), nullptr) << "the tip names a menu item that exists";
}

// A second device window (the first one stuck, so the order opens another)
// opens one step down and to the right of the first, not on top of it.
TEST_F(MainWindowKeysTest, WindowsOfOneKindCascade) {
  const auto window = Mounted();
  window->Core().MainRecord().Post(1, 1, 1, 0);
  window->Tick();
  window->Tick();
  auto devices = OpenWindowsOf<TovaWindowBase>(*window, 1);
  ASSERT_EQ(devices.size(), 1u);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(devices[0]));
  devices[0]->StickAction()->trigger();
  window->Core().MainRecord().Post(1, 1, 2, 0);
  window->Tick();
  window->Tick();
  devices = OpenWindowsOf<TovaWindowBase>(*window, 1);
  ASSERT_EQ(devices.size(), 2u);
  ASSERT_TRUE(devices[1]->isVisible());
  EXPECT_NE(devices[1]->pos(), devices[0]->pos());
  const QRect area = devices[0]->screen()->availableGeometry();
  if (devices[0]->x() + kCascadeStep - area.x() <= std::max(area.width() - devices[1]->frameGeometry().width(), area.width() / 4)) {
    EXPECT_EQ(devices[1]->pos() - devices[0]->pos(), QPoint(kCascadeStep, kCascadeStep));
  }
}

// Minimised into the tray and back by the tray's click: a maximised window
// comes back maximised.
TEST_F(MainWindowKeysTest, TheTraysRestoreKeepsAMaximisedWindowMaximised) {
  Write("MinimizeToTray", 1);
  const auto window = Make();
  window->showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_TRUE(window->isMaximized());
  window->ApplicationMinimize();
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(services.tray.shown);
  services.tray.Click(TrayClick::kLeft);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isMaximized());
  EXPECT_FALSE(window->isMinimized());
}

}  // namespace
}  // namespace qv
