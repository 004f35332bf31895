// The login dialogs: the editor's Enter cancels and a refused save keeps it
// open with the error box; an existing login's password edits start empty;
// the test dialog polls from its timer and a close during a test lets the
// job go.
#include "console/settings/qt/login_dialogs.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "tests/console/settings/security_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/silent_loopback_port.h"
#include "tests/support/qt/type_text.h"

namespace qv::test {
namespace {

class LoginDialogsTest : public SecurityFixture {
 protected:
  RecordingMessages messages;
};

int RunWith(QDialog& dialog, const std::function<void()>& act) {
  QTimer::singleShot(0, &dialog, act);
  return dialog.exec();
}

TEST_F(LoginDialogsTest, EnterCancelsAndARefusedSaveStaysOpen) {
  builder.AddLogin(MakeLogin(2, "admin", "secret", "Servers"));
  builder.settings.highestRecordId = 2;
  MountWritable();
  TEditLogin existing(*settings, messages, 2);
  EXPECT_EQ(existing.SecSave().text(), "Update");
  EXPECT_EQ(existing.SecPassword().text(), "");
  EXPECT_EQ(existing.SecPassword().placeholderText(), "(unchanged)");
  EXPECT_EQ(existing.SecUsername().text(), "admin");
  EXPECT_EQ(RunWith(existing, [&] { QTest::keyClick(&existing.SecName(), Qt::Key_Return); }), QDialog::Rejected);

  TEditLogin fresh(*settings, messages, std::nullopt);
  EXPECT_EQ(fresh.SecSave().text(), "Save");
  EXPECT_TRUE(fresh.UseWMI().isChecked());
  fresh.SecUsername().setText("new-user");
  fresh.SecPassword().setText("a");
  fresh.SecPassword2().setText("b");
  const int result = RunWith(fresh, [&] {
    fresh.SecSave().click();
    EXPECT_TRUE(fresh.isVisible()) << "a refused save keeps the dialog open";
    fresh.SecPassword().setText("same");
    fresh.SecPassword2().setText("same");
    fresh.SecSave().click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, kLoginPasswordsDifferText);
  EXPECT_EQ(fresh.SecPassword().text(), "") << "the typed password does not stay in the edit";
  EXPECT_EQ(Model().Logins().size(), 2u);
}

// The security name field holds 16 bytes: typed letters stop on a whole
// one at the field's end, and the name saved is the one shown.
TEST_F(LoginDialogsTest, TheSecurityNameTakesWhatItsFieldHolds) {
  MountWritable();
  TEditLogin fresh(*settings, messages, std::nullopt);
  fresh.SecUsername().setText("clerk");
  fresh.SecPassword().setText("same");
  fresh.SecPassword2().setText("same");
  // "B", "ü" (2 bytes), "ro " and then euro signs of three bytes: 6 + 9 = 15;
  // a fourth euro sign would end on the 18th byte.
  TypeText(&fresh.SecName(), QString::fromUtf8("B\xC3\xBCro \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"));
  const QString shown = QString::fromUtf8("B\xC3\xBCro \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(fresh.SecName().text(), shown);
  QTest::keyClicks(&fresh.SecName(), "x");  // the 16th byte still fits
  EXPECT_EQ(fresh.SecName().text(), shown + "x");
  QTest::keyClicks(&fresh.SecName(), "y");
  EXPECT_EQ(fresh.SecName().text(), shown + "x");
  EXPECT_EQ(RunWith(fresh, [&] { fresh.SecSave().click(); }), QDialog::Accepted);
  ASSERT_FALSE(Model().Logins().empty());
  EXPECT_EQ(Model().Logins().back()->Description(), (shown + "x").toStdString());
}

TEST_F(LoginDialogsTest, TheTestPollsFromItsTimerAndACloseLetsTheJobGo) {
  MountDatabase();
  SilentUdpPort silent;
  ASSERT_NE(silent.Port(), 0);
  ManualClock clock;
  TLoginTest dialog(*settings, clock);
  dialog.Prepare(silent.Target(), -1);
  EXPECT_EQ(dialog.TestSetup().toPlainText(), "Device: '127.0.0.1:" + QString::number(silent.Port()) +
                                                  "'\nAnonymous login");
  dialog.TestWMI().setChecked(false);
  dialog.TestClick();
  EXPECT_TRUE(dialog.Timer().isActive());
  EXPECT_EQ(dialog.Timer().interval(), 100);
  EXPECT_FALSE(dialog.Test().isEnabled());
  EXPECT_EQ(dialog.windowTitle(), "Login Test | Testing...");
  dialog.Tick();
  EXPECT_TRUE(dialog.Run().Running());
  dialog.reject();  // the close during the test
  EXPECT_FALSE(dialog.Run().Running());
  EXPECT_FALSE(dialog.Timer().isActive());
}

}  // namespace
}  // namespace qv::test
