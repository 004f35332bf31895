#include "console/framework/qt/qt_console_services.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(QtTrayServiceTest, ClicksReachTheHandlerAndTheMenuRunsItsItems) {
  QtTrayService tray;
  std::vector<std::string> seen;
  tray.SetClickHandler([&seen](TrayClick click) { seen.push_back(click == TrayClick::kLeft ? "left" : "right"); });
  tray.SetMenu({{"Show", [&seen] { seen.push_back("Show"); }}, {"Exit", [&seen] { seen.push_back("Exit"); }}});

  emit tray.Icon()->activated(QSystemTrayIcon::Trigger);
  emit tray.Icon()->activated(QSystemTrayIcon::Context);
  emit tray.Icon()->activated(QSystemTrayIcon::DoubleClick);  // neither button's release
  QMenu* menu = tray.Icon()->contextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[1]->text(), "Exit");
  menu->actions()[0]->trigger();
  EXPECT_EQ(seen, (std::vector<std::string>{"left", "right", "Show"}));

  // A new menu replaces the old one; an empty handler hears nothing.
  tray.SetMenu({});
  EXPECT_TRUE(tray.Icon()->contextMenu()->actions().isEmpty());
  tray.SetClickHandler({});
  emit tray.Icon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace qv
