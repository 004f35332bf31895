// TSMTPTest: the SMTP test window ("SMTP Test"), in which an administrator
// tries the mail settings under edit before saving them: the settings in
// the memo along the top (Prepare), a receiver, subject and body, "Send"
// and the outcome with the SMTP transcript in the Progress memo.
//
// The send runs on a worker thread of its own (RunSmtpTest) with every
// input copied and the login resolved here first, so the console's windows
// and its mount poll go on during the dialogue. While it runs the caption
// reads "SMTP Test | Testing..." and "Send" is off; the result comes back as
// a queued call on the user-interface thread. A result that arrives after
// the window was closed is dropped; a window destroyed meanwhile is never
// called (the worker posts only while the window lives, under a lock the
// destructor takes).
//
// User-interface thread only (apart from the worker, which touches no
// widget and no model).
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>

#include "console/tools/smtp_test.h"

namespace qv {

class ClientSetupData;
class MessageBoxService;

class TSMTPTest : public QDialog {
  Q_OBJECT

 public:
  TSMTPTest(MessageBoxService& messages, ClientSetupData& settings, QWidget* parent = nullptr);
  ~TSMTPTest() override;

  // The values under test. `transport` is the TLS setting to test with (a
  // page's controls, applied or not); without one the stored service
  // settings serve. Nothing given here is ever stored.
  void Prepare(const std::string& host, const std::string& senderAddress, const std::string& senderName, int port,
               int loginId, const std::optional<SmtpTransportSettings>& transport = std::nullopt);
  void TestSMTPClick();
  bool Testing() const { return testing_; }
  // The sender's time-outs of the next send (seconds; tests shorten them).
  void SetTimeouts(long connectSeconds, long responseSeconds);

  QPlainTextEdit& TestSetup() { return *setup_; }
  QPlainTextEdit& TestStatus() { return *status_; }
  QLineEdit& TestReceiver() { return *receiver_; }
  QLineEdit& TestSubject() { return *subject_; }
  QLineEdit& TestBody() { return *body_; }
  QPushButton& SendButton() { return *send_; }
  QCheckBox& TestHtml() { return *html_; }

 signals:
  // A result was shown (not emitted for a dropped one).
  void testShown();

 private:
  struct Inbox;
  void Finished(const SmtpTestResult& result);

  MessageBoxService& messages_;
  ClientSetupData& settings_;
  SmtpTestSettings values_;
  std::optional<MailLogin> login_;
  SmtpTransportSettings transport_;
  long connectSeconds_ = SMTP_Sender::kConnectTimeoutSeconds;
  long responseSeconds_ = SMTP_Sender::kResponseTimeoutSeconds;
  std::shared_ptr<Inbox> inbox_;
  bool testing_ = false;
  QPlainTextEdit* setup_ = nullptr;
  QPlainTextEdit* status_ = nullptr;
  QLineEdit* receiver_ = nullptr;
  QLineEdit* subject_ = nullptr;
  QLineEdit* body_ = nullptr;
  QPushButton* send_ = nullptr;
  QCheckBox* html_ = nullptr;
};

}  // namespace qv
