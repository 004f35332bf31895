// The settings window's status bar shows the hint of the control the mouse
// moves onto ("Apply"), once the page's own status text has stood its time.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <chrono>

#include "tests/console/settings/qt/settings_window_fixture.h"

namespace qv {
namespace {

class SettingsWindowHintsTest : public test::SettingsWindowFixture {};

TEST_F(SettingsWindowHintsTest, TheHintOfTheControlUnderTheMouseShowsInTheStatusBar) {
  MountWritable();
  TPreferences& window = Open(1);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QString pageStatus = window.StatusText();
  // The page's status stands for its seconds: a hint waits.
  QTest::mouseMove(&window.ApplyButton());
  EXPECT_EQ(window.StatusText(), pageStatus);
  QTest::mouseMove(&window, QPoint(1, 1));
  recording.clock.Advance(std::chrono::seconds(6));
  QTest::mouseMove(&window.ApplyButton());
  EXPECT_EQ(window.StatusText(), QStringLiteral("Click to apply changes to this content page."));
}

}  // namespace
}  // namespace qv
