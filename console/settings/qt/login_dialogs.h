// The login editor ("Security editor") and the login test ("Login test")
// as Qt dialogs over their rules (login_editor.h, login_test.h). Both can be
// driven without exec(): the editor's Save runs "Save" as a click does, and
// the test dialog's Tick runs one beat of its 100-ms timer. The test dialog
// closes (letting its job go) when the window it was opened over goes out of
// sight: the console disposes of the settings window when it gives up or
// mounts a database, and the test then stands for nothing.
//
// User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <optional>

#include "console/settings/login_editor.h"
#include "console/settings/login_test.h"

namespace qv {

class ClientSetupData;
class MessageBoxService;

class TEditLogin : public QDialog {
  Q_OBJECT

 public:
  TEditLogin(ClientSetupData& settings, MessageBoxService& messages, std::optional<int32_t> id,
             QWidget* parent = nullptr);

  // "Save": on a refusal the error box shows and the dialog stays open;
  // otherwise it closes with OK. Answers what was saved.
  LoginSave SecSaveClick();

  QLineEdit& SecUsername() { return *user_; }
  QLineEdit& SecPassword() { return *password_; }
  QLineEdit& SecPassword2() { return *confirmation_; }
  QLineEdit& SecName() { return *name_; }
  QCheckBox& UseWMI() { return *wmi_; }
  QCheckBox& UseSNMP() { return *snmp_; }
  QCheckBox& UseSMTP() { return *smtp_; }
  QCheckBox& SecDisable() { return *disable_; }
  QPushButton& SecSave() { return *save_; }
  QPushButton& SecCancel() { return *cancel_; }

 private:
  LoginEditor editor_;
  MessageBoxService& messages_;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* confirmation_ = nullptr;
  QLineEdit* name_ = nullptr;
  QCheckBox* wmi_ = nullptr;
  QCheckBox* snmp_ = nullptr;
  QCheckBox* smtp_ = nullptr;
  QCheckBox* disable_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

class TLoginTest : public QDialog {
  Q_OBJECT

 public:
  TLoginTest(ClientSetupData& settings, Clock& clock, BatchWorkerOptions options = {}, QWidget* parent = nullptr);
  ~TLoginTest() override;

  void Prepare(const std::string& deviceText, int32_t loginId);
  // "Test": starts the chosen tests; the timer polls them.
  void TestClick();
  // One beat of the timer.
  void Tick();
  LoginTest& Run() { return test_; }

  QCheckBox& TestWMI() { return *wmi_; }
  QCheckBox& TestSNMP() { return *snmp_; }
  QPushButton& Test() { return *button_; }
  QPlainTextEdit& TestSetup() { return *setup_; }
  QPlainTextEdit& TestStatus() { return *status_; }
  QTimer& Timer() { return timer_; }

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show();
  LoginTest test_;
  QTimer timer_;
  QCheckBox* wmi_ = nullptr;
  QCheckBox* snmp_ = nullptr;
  QPushButton* button_ = nullptr;
  QPlainTextEdit* setup_ = nullptr;
  QPlainTextEdit* status_ = nullptr;
};

}  // namespace qv
