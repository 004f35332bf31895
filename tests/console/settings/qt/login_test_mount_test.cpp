// The login test reads the model through the settings object: File > Open
// and Unmount replace the model while the dialog is open and polls. A test
// that would start after its database went does not run and says why; a
// job already running ends alone. Before, the test kept a reference to the
// model it was opened on and read the login of the freed model (the
// sanitizer build reports a use after free).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

namespace qv::test {
namespace {

class LoginTestMountTest : public SettingsWindowFixture {
 protected:
  LoginTestMountTest() {
    builder.AddLogin(MakeLogin(9, "CORP\\scan", "pw", "Scanner"));
    builder.settings.highestRecordId = 9;
    silent_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(silent_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(silent_, reinterpret_cast<sockaddr*>(&address), &length);
    target_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }
  ~LoginTestMountTest() override { ::close(silent_); }

  // The login test as the logins page opens it, on the login chosen.
  TLoginTest* OpenTest() {
    Open(1310);
    auto* items = Find<QListWidget>("SecItems");
    auto* test = Find<QToolButton>("TestSecurity");
    if (items == nullptr || test == nullptr) return nullptr;
    items->setCurrentRow(0);
    test->click();
    return Dialog<TLoginTest>("LoginTest");
  }
  void Unmount() {
    settings->UnmountDatabase();
    for (int i = 0; i < 500 && settings->IsMounted(); ++i) {
      settings->Poll(false);
      QTest::qWait(2);
    }
    ASSERT_FALSE(settings->IsMounted());
  }
  // The dialog's timer beats until the run is over (each job ends alone:
  // the WMI one is refused by the port, the SNMP one at 15 s on the clock).
  static void TickToEnd(TLoginTest& dialog) {
    for (int i = 0; i < 3000 && dialog.Run().Running(); ++i) {
      dialog.Tick();
      QTest::qWait(5);
    }
    ASSERT_FALSE(dialog.Run().Running());
  }

  int silent_ = -1;
  std::string target_;
};

TEST_F(LoginTestMountTest, ATestAfterTheUnmountDoesNotRunAndSaysWhy) {
  MountWritable();
  TLoginTest* dialog = OpenTest();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->TestSetup().toPlainText(), "Device: 'Localhost'\nUsername: 'CORP\\scan'");
  dialog->Prepare(target_, 9);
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
  MountWritable();
  TLoginTest* dialog = OpenTest();
  ASSERT_NE(dialog, nullptr);
  dialog->Prepare(target_, 9);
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
  MountWritable();
  TLoginTest* dialog = OpenTest();
  ASSERT_NE(dialog, nullptr);
  dialog->Prepare(target_, 9);
  dialog->TestClick();
  ASSERT_TRUE(dialog->Run().Running());
  window->hide();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->Run().Running());
  EXPECT_FALSE(dialog->Timer().isActive());
}

}  // namespace
}  // namespace qv::test
