// The settings window's Escape and close: a page's drop-down list and the
// SMTP test dialog take the Escape that closes them, and the page's edits
// that "Apply" did not save are asked about before the window closes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "console/settings/engine_settings_page.h"
#include "console/settings/security_settings_pages.h"
#include "tests/console/settings/qt/settings_window_fixture.h"
#include "tests/support/qt/escape_drill.h"

namespace qv::test {
namespace {

class SettingsWindowCloseTest : public SettingsWindowFixture {
 protected:
  QPushButton& CloseButton() { return *window->findChild<QPushButton*>("Button2"); }
};

// Before, the Escape that closed the "Connect as" list or the SMTP test
// also closed the window, and the typed server was gone.
TEST_F(SettingsWindowCloseTest, TheMailPagesListAndSmtpTestCloseAloneAndItsEditsAreAskedAbout) {
  MountWritable();
  TPreferences& preferences = Open(MailServerPage::kTag);
  EXPECT_FALSE(preferences.HasUnappliedChanges()) << "the page as loaded";
  auto* server = Find<QLineEdit>("ServerName");
  auto* sender = Find<QLineEdit>("SenderName");
  ASSERT_TRUE(server && sender);
  server->clear();
  QTest::keyClicks(server, "127.0.0.1");
  sender->clear();
  QTest::keyClicks(sender, "monitor@corp.local");
  test::ExpectEscapeClosesOnlyTheList(preferences, *Find<QComboBox>("SMTP_Connect"));
  test::ExpectEscapeClosesOnlyWhatOpens(
      preferences, [&] { QTest::mouseClick(Find<QPushButton>("TestSMTP"), Qt::LeftButton); });
  test::ExpectClosesAskAboutUnappliedChanges(
      preferences, recording.messages, [&] { return server->text() == "127.0.0.1"; },
      [&] { QTest::mouseClick(&CloseButton(), Qt::LeftButton); });
}

TEST_F(SettingsWindowCloseTest, TheSettingsPagesConnectAsListClosesAloneAndAnAppliedPageClosesWithoutAsking) {
  MountWritable();
  TPreferences& preferences = Open(EngineSettingsPage::kTag);
  EXPECT_FALSE(preferences.HasUnappliedChanges());
  auto* connect = Find<QComboBox>("EngineConnect");
  ASSERT_NE(connect, nullptr);
  test::ExpectEscapeClosesOnlyTheList(preferences, *connect);
  QSpinBox* spin = nullptr;
  for (QSpinBox* box : preferences.PageStack().currentWidget()->findChildren<QSpinBox*>()) {
    if (box->isEnabled() && box->value() < box->maximum()) spin = box;
  }
  ASSERT_NE(spin, nullptr);
  spin->stepUp();
  EXPECT_TRUE(preferences.HasUnappliedChanges());
  spin->stepDown();
  EXPECT_FALSE(preferences.HasUnappliedChanges()) << "back as loaded";
  spin->stepUp();
  QTest::mouseClick(&preferences.ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(preferences.StatusText().toStdString(), "Data saved");
  EXPECT_FALSE(preferences.HasUnappliedChanges()) << "saved";
  test::PressEscape(preferences);
  EXPECT_EQ(preferences.Status(), -1);
  EXPECT_TRUE(recording.messages.shown.empty());
}

}  // namespace
}  // namespace qv::test
