// The login test reads the model through the settings object: File > Open
// and Unmount replace the model while the dialog is open and polls. A test
// that would start after its database went does not run and says why; a
// job already running ends alone. Before, the test kept a reference to the
// model it was opened on and read the login of the freed model (the
// sanitizer build reports a use after free).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <string>
#include <vector>

#include "console/settings/login_test.h"
#include "console/settings/qt/login_dialogs.h"
#include "tests/console/settings/qt/settings_window_fixture.h"
#include "tests/support/silent_loopback_port.h"

namespace qv::test {
namespace {

class LoginTestMountTest : public SettingsWindowFixture {
 protected:
  LoginTestMountTest() {
    builder.AddLogin(MakeLogin(9, "CORP\\scan", "pw", "Scanner"));
    builder.settings.highestRecordId = 9;
  }

  // The login test as the logins page opens it on the login chosen, then
  // aimed at the silent port.
  TLoginTest* OpenTest() {
    MountWritable();
    Open(1310);
    auto* items = Find<QListWidget>("SecItems");
    auto* test = Find<QToolButton>("TestSecurity");
    if (items == nullptr || test == nullptr) return nullptr;
    items->setCurrentRow(0);
    test->click();
    auto* dialog = Dialog<TLoginTest>("LoginTest");
    if (dialog == nullptr) return nullptr;
    EXPECT_EQ(dialog->TestSetup().toPlainText(), "Device: 'Localhost'\nUsername: 'CORP\\scan'");
    dialog->Prepare(target_, 9);
    return dialog;
  }
  void Unmount() {
    settings->UnmountDatabase();
    for (int i = 0; i < 500 && settings->IsMounted(); ++i) {
      settings->Poll(false);
      QTest::qWait(2);
    }
    ASSERT_FALSE(settings->IsMounted());
  }
  // The dialog's timer beats until the run is over (a WMI job to the
  // silent port ends alone, refused).
  static void TickToEnd(TLoginTest& dialog) {
    for (int i = 0; i < 3000 && dialog.Run().Running(); ++i) {
      dialog.Tick();
      QTest::qWait(5);
    }
    ASSERT_FALSE(dialog.Run().Running());
  }

  SilentUdpPort silent_;
  const std::string target_ = silent_.Target();
};

TEST_F(LoginTestMountTest, ATestAfterTheUnmountDoesNotRunAndSaysWhy) {
  TLoginTest* dialog = OpenTest();
  ASSERT_NE(dialog, nullptr);
  Unmount();
  dialog->TestClick();
  TickToEnd(*dialog);
  EXPECT_EQ(dialog->Run().LastResult(), LoginTest::kRemounted);
  EXPECT_EQ(dialog->TestStatus().toPlainText().toStdString(),
            std::string("WMI error!\n") + kLoginTestRemountedText + "\n------------\nSNMP error!\n" +
                kLoginTestRemountedText + "\n-------------");
  dialog->reject();
}

// Unmounted and mounted again while the WMI job runs: the job ends alone,
// the SNMP test after it does not start with a login of another model.
TEST_F(LoginTestMountTest, AMountWhileTheDialogPollsStopsTheNextTest) {
  TLoginTest* dialog = OpenTest();
  ASSERT_NE(dialog, nullptr);
  dialog->TestClick();
  ASSERT_TRUE(dialog->Run().Running());
  Unmount();
  MountAgain();
  TickToEnd(*dialog);
  const std::string status = dialog->TestStatus().toPlainText().toStdString();
  EXPECT_EQ(status.rfind("WMI ", 0), 0u) << status;
  EXPECT_NE(status.find(std::string("SNMP error!\n") + kLoginTestRemountedText), std::string::npos) << status;
  EXPECT_EQ(dialog->Run().LastResult(), LoginTest::kRemounted);
  dialog->reject();
}

// The console disposes of the settings window when the database goes: the
// test over it closes with it and lets its job go. Before, it stayed on the
// screen, greyed, until the user closed it.
TEST_F(LoginTestMountTest, TheTestClosesWithItsWindow) {
  TLoginTest* dialog = OpenTest();
  ASSERT_NE(dialog, nullptr);
  dialog->TestClick();
  ASSERT_TRUE(dialog->Run().Running());
  window->hide();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->Run().Running());
  EXPECT_FALSE(dialog->Timer().isActive());
}

}  // namespace
}  // namespace qv::test
