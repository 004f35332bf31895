// The connect-as dialog off screen: the logins and what choosing one does,
// the masked password, Enter and Escape, and how a window runs it (values
// kept between openings, Cancel keeps them, Blank returns to the console's
// own account, the cancelling Escape closes the dialog only).
#include "console/tools/qt/connect_as_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/model/engine_data.h"
#include "common/records/security_object.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/framework/tova_core.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/qt/escape_drill.h"

namespace qv {
namespace {

class ConnectAsDialogTest : public ::testing::Test {
 protected:
  ConnectAsDialogTest() {
    auto add = [&](int32_t id, const char* user, const char* password) {
      auto login = std::make_unique<SecurityObject>(id);
      login->SetUserNameUtf8(user);
      login->SetPasswordUtf8(password);
      model.AddLogin(std::move(login));
    };
    add(5, "CORP\\anna", "annas-pw");
    add(6, "CORP\\bo", "bos-pw");
    core.RegisterFactory(1, [this](TovaActiveEditor& entry) -> TovaWindow* {
      caller = new Caller(entry, bundle);
      return caller;
    });
    core.Dispatch(1, {1, 1, 0, 0, {}});
  }
  ~ConnectAsDialogTest() override { core.CloseAllWindows(); }

  // Runs the connect-as dialog for the caller and acts on it once it shows.
  bool Run(ConnectAsCredentials& credentials, const std::function<void(TConnectAsDialog&)>& act) {
    QTimer::singleShot(0, [act] {
      auto* dialog = qobject_cast<TConnectAsDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shownUser = dialog->UserName().text().toStdString();
      shownPassword = dialog->Password().displayText().toStdString();
      act(*dialog);
    });
    return RunConnectAs(*caller, &model, credentials);
  }

  static int IndexOf(TConnectAsDialog& dialog, int64_t id) { return dialog.SecLogin().findData(qlonglong(id)); }

  class Caller : public TovaWindowBase {
   public:
    Caller(TovaActiveEditor& entry, ConsoleServices& services) : TovaWindowBase(entry, services) {
      SetEscapeCloses(true);
    }

   protected:
    int32_t HandleOwnOrder(const TovaOrderItem&) override { return 1; }
  };

  EngineData model;
  test::RecordingServices services;
  ConsoleServices bundle = services.Bundle();
  TovaCore core{nullptr};
  Caller* caller = nullptr;
  static inline std::string shownUser;
  static inline std::string shownPassword;
};

TEST_F(ConnectAsDialogTest, ChoosingALoginFillsBothFieldsAndNoneChangesNothing) {
  TConnectAsDialog dialog(&model);
  ASSERT_EQ(dialog.SecLogin().count(), 3);
  EXPECT_EQ(dialog.SecLogin().currentText(), "None (Run as)");
  EXPECT_EQ(dialog.windowTitle(), "Connect as");

  dialog.SecLogin().setCurrentIndex(IndexOf(dialog, 6));
  EXPECT_EQ(dialog.Credentials().userName, "CORP\\bo");
  EXPECT_EQ(dialog.Credentials().password, "bos-pw");
  dialog.SecLogin().setCurrentIndex(0);
  EXPECT_EQ(dialog.Credentials().userName, "CORP\\bo") << "None (Run as) leaves the fields";
  EXPECT_EQ(dialog.Credentials().password, "bos-pw");

  // A login that went away since the list was filled leaves them too.
  dialog.UserName().setText("typed");
  auto taken = model.TakeLogin(5);
  dialog.SecLogin().setCurrentIndex(IndexOf(dialog, 5));
  EXPECT_EQ(dialog.Credentials().userName, "typed");
  EXPECT_EQ(dialog.Credentials().password, "bos-pw");
}

TEST_F(ConnectAsDialogTest, ThePasswordIsMasked) {
  TConnectAsDialog dialog(&model);
  dialog.SetCredentials({"CORP\\anna", "annas-pw"});
  EXPECT_EQ(dialog.Password().echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.Password().displayText(), "********");
  EXPECT_EQ(dialog.Credentials().password, "annas-pw");
}

TEST_F(ConnectAsDialogTest, EnterConfirmsAndEscapeCancels) {
  const struct {
    const char* what;
    Qt::Key key;
    bool confirmed;
  } cases[] = {{"Enter", Qt::Key_Return, true}, {"Escape", Qt::Key_Escape, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectAsCredentials credentials{"old", "old-pw"};
    const bool confirmed = Run(credentials, [&](TConnectAsDialog& dialog) {
      dialog.UserName().setText("new");
      QTest::keyClick(&dialog.UserName(), c.key);
    });
    EXPECT_EQ(confirmed, c.confirmed);
    EXPECT_EQ(credentials.userName, c.confirmed ? "new" : "old");
    EXPECT_EQ(credentials.password, "old-pw");
  }
}

TEST_F(ConnectAsDialogTest, TheCallersValuesAcrossOpenings) {
  ConnectAsCredentials credentials;
  ASSERT_TRUE(Run(credentials, [&](TConnectAsDialog& dialog) {
    dialog.SecLogin().setCurrentIndex(IndexOf(dialog, 5));
    dialog.OkButton().click();
  }));
  EXPECT_EQ(credentials.userName, "CORP\\anna");
  EXPECT_EQ(credentials.password, "annas-pw");

  // Opening again shows the values chosen last time, the password masked;
  // Cancel after editing keeps them, and the caller skips one close.
  EXPECT_FALSE(Run(credentials, [&](TConnectAsDialog& dialog) {
    dialog.UserName().setText("edited");
    dialog.Password().setText("edited-pw");
    dialog.CancelButton().click();
  }));
  EXPECT_EQ(shownUser, "CORP\\anna");
  EXPECT_EQ(shownPassword, "********");
  EXPECT_EQ(credentials.userName, "CORP\\anna");
  EXPECT_EQ(credentials.password, "annas-pw");

  // "Blank" and "Ok" return to the console's own account.
  EXPECT_TRUE(Run(credentials, [&](TConnectAsDialog& dialog) {
    dialog.BlankButton().click();
    dialog.OkButton().click();
  }));
  EXPECT_EQ(credentials.userName, "");
  EXPECT_EQ(credentials.password, "");
  EXPECT_EQ(ConnectAsUserText(credentials.userName), "<Default user>");
}

// The Escape that cancels the dialog is the dialog's: the caller stays, and
// its next close is not refused.
TEST_F(ConnectAsDialogTest, TheEscapeThatCancelsClosesOnlyTheDialog) {
  ConnectAsCredentials credentials{"old", "old-pw"};
  bool confirmed = true;
  test::ExpectEscapeClosesOnlyWhatOpens(*caller, [&] { confirmed = RunConnectAs(*caller, &model, credentials); });
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(credentials.userName, "old");
  caller->close();
  EXPECT_FALSE(caller->isVisible());
}

}  // namespace
}  // namespace qv
