#include "console/tools/qt/smtp_test_window.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>
#include <mutex>
#include <thread>

#include "common/settings/registry_server.h"
#include "common/settings/smtp_transport_settings.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/framework/qt/help_key.h"
#include "console/tools/qt/tool_window_parts.h"
#include "console/tools/service_settings_access.h"

namespace qv {

namespace {

constexpr int kWidth = 454;
constexpr int kHeight = 452;
constexpr const char* kCaption = "SMTP Test";
constexpr const char* kTestingCaption = "SMTP Test | Testing...";

}  // namespace

// What the worker shares with the window: the window while it lives.
struct TSMTPTest::Inbox {
  std::mutex mutex;
  TSMTPTest* window = nullptr;
};

TSMTPTest::TSMTPTest(MessageBoxService& messages, ClientSetupData& settings, QWidget* parent)
    : QDialog(parent), messages_(messages), settings_(settings), inbox_(std::make_shared<Inbox>()) {
  AddHelpKey(*this);  // F1: the help page of the window it sits on
  inbox_->window = this;
  setObjectName(QStringLiteral("SMTPTest"));
  setWindowTitle(QString::fromLatin1(kCaption));
  PlaceCentred(*this, kWidth, kHeight);
  setMinimumSize(400, 450);
  auto* outer = new QVBoxLayout(this);
  setup_ = new QPlainTextEdit(this);
  setup_->setObjectName(QStringLiteral("TestSetup"));
  setup_->setReadOnly(true);
  setup_->setFixedHeight(65);
  setup_->setStyleSheet(QStringLiteral("color: grey; font-family: 'Arial Narrow';"));
  outer->addWidget(setup_);
  auto* form = new QFormLayout();
  receiver_ = new QLineEdit(this);
  receiver_->setObjectName(QStringLiteral("TestReceiver"));
  subject_ = new QLineEdit(QStringLiteral("Quorvantis test message"), this);
  subject_->setObjectName(QStringLiteral("TestSubject"));
  body_ = new QLineEdit(QStringLiteral("Body content"), this);
  body_->setObjectName(QStringLiteral("TestBody"));
  form->addRow(QStringLiteral("Receiver"), receiver_);
  form->addRow(QStringLiteral("Subject"), subject_);
  form->addRow(QStringLiteral("Body"), body_);
  outer->addLayout(form);
  auto* row = new QHBoxLayout();
  send_ = new QPushButton(QStringLiteral("Send"), this);
  send_->setObjectName(QStringLiteral("TestSMTP"));
  send_->setAutoDefault(false);
  html_ = new QCheckBox(QStringLiteral("HTML Encoding"), this);
  html_->setObjectName(QStringLiteral("TestHTML"));
  row->addWidget(send_);
  row->addWidget(html_);
  row->addStretch(1);
  outer->addLayout(row);
  auto* progress = new QGroupBox(QStringLiteral("Progress"), this);
  progress->setFixedHeight(210);
  auto* inner = new QVBoxLayout(progress);
  status_ = new QPlainTextEdit(progress);
  status_->setObjectName(QStringLiteral("TestStatus"));
  status_->setReadOnly(true);
  status_->setStyleSheet(QStringLiteral("font-family: 'Courier New';"));
  inner->addWidget(status_);
  outer->addWidget(progress);
  connect(send_, &QPushButton::clicked, this, [this] { TestSMTPClick(); });
}

TSMTPTest::~TSMTPTest() {
  // A worker still sending finds no window to answer.
  const std::lock_guard lock(inbox_->mutex);
  inbox_->window = nullptr;
}

void TSMTPTest::Prepare(const std::string& host, const std::string& senderAddress, const std::string& senderName,
                        int port, int loginId, const std::optional<SmtpTransportSettings>& transport) {
  values_ = {host, senderAddress, senderName, port, loginId};
  login_ = ResolveMailLogin(settings_.Model(), loginId);
  if (transport) {
    transport_ = *transport;
  } else if (const RegistryServer* server = ServiceSettingsServer(settings_)) {
    transport_ = SmtpTransportSettingsFrom(server->Settings());
  } else {
    transport_ = {};
  }
  setup_->clear();
  status_->clear();
  for (const std::string& line : SmtpTestMemo(values_, login_)) setup_->appendPlainText(QString::fromStdString(line));
}

void TSMTPTest::SetTimeouts(long connectSeconds, long responseSeconds) {
  connectSeconds_ = connectSeconds;
  responseSeconds_ = responseSeconds;
}

void TSMTPTest::TestSMTPClick() {
  if (testing_) return;
  status_->clear();
  const std::string refusal = SmtpTestInputError(receiver_->text().toStdString(), subject_->text().toStdString());
  if (!refusal.empty()) {
    messages_.Show(refusal, "Error", MessageButtons::kOk, MessageIcon::kError);
    return;
  }
  SmtpTestJob job;
  job.settings = values_;
  job.login = login_;
  job.transport = transport_;
  job.receiver = receiver_->text().toStdString();
  job.subject = subject_->text().toStdString();
  job.body = body_->text().toStdString();
  job.html = html_->isChecked();
  job.connectSeconds = connectSeconds_;
  job.responseSeconds = responseSeconds_;
  testing_ = true;
  setWindowTitle(QString::fromLatin1(kTestingCaption));
  send_->setEnabled(false);
  std::thread([inbox = inbox_, job = std::move(job)] {
    SmtpTestResult result = RunSmtpTest(job);
    const std::lock_guard lock(inbox->mutex);
    if (inbox->window == nullptr) return;
    QMetaObject::invokeMethod(
        inbox->window, [window = inbox->window, result = std::move(result)] { window->Finished(result); },
        Qt::QueuedConnection);
  }).detach();
}

void TSMTPTest::Finished(const SmtpTestResult& result) {
  testing_ = false;
  setWindowTitle(QString::fromLatin1(kCaption));
  send_->setEnabled(true);
  if (!isVisible()) return;  // closed meanwhile: the result is dropped
  for (const std::string& line : result.lines) status_->appendPlainText(QString::fromStdString(line));
  status_->moveCursor(QTextCursor::Start);  // the outcome first, the transcript below
  emit testShown();
}

}  // namespace qv
