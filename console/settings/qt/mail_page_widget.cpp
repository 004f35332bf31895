#include "console/settings/qt/mail_page_widget.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/framework/console_services.h"
#include "console/framework/qt/limited_edits.h"
#include "console/settings/mail_server_page.h"
#include "console/settings/security_settings_pages.h"
#include "console/tools/qt/smtp_test_window.h"

namespace qv {

void MailPageWidget::Lay(const SettingsPage& page, QWidget& root) {
  page_ = &page;
  auto* outer = new QVBoxLayout(&root);
  auto* top = new QHBoxLayout;
  auto* server = new QGroupBox(QStringLiteral("SMTP server"), &root);
  auto* serverForm = new QFormLayout(server);
  for (const char* name : {"ServerName", "PortSMTP", "SenderName", "SMTP_Identity", "SMTP_Connect"}) {
    Row(*serverForm, page, name);
  }
  auto* senderLine = new QHBoxLayout;
  // The sender line repeats what is typed: it wraps and is cut in the
  // page's width, never widening the page as the sender grows.
  auto* sender = static_cast<QLabel*>(Plain(page, "Label45", server));
  sender->setWordWrap(true);
  sender->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  senderLine->addWidget(sender, 1);
  QWidget* test = Plain(page, "TestSMTP", server);
  senderLine->addWidget(test);
  serverForm->addRow(senderLine);
  top->addWidget(server, 3);
  auto* security = new QGroupBox(QStringLiteral("Transport security"), &root);
  auto* securityForm = new QFormLayout(security);
  for (const char* name : {"SMTP_RequireTLS", "SMTP_VerifyPeer", "SMTP_CAFile"}) Row(*securityForm, page, name);
  top->addWidget(security, 2);
  outer->addLayout(top);

  auto* delivery = new QGroupBox(QStringLiteral("Delivery"), &root);
  auto* deliveryForm = new QFormLayout(delivery);
  for (const char* name :
       {"SingleSMTP", "HeartBeatTarget", "HeartBeatTargetTime", "ResendMinutes", "NagTime", "NagInfo"}) {
    Row(*deliveryForm, page, name);
  }
  auto* queue = new QHBoxLayout;
  queue->addWidget(Plain(page, "SMTP_QueueFolder", delivery), 1);
  queue->addWidget(Plain(page, "JvImgBtn4", delivery));
  deliveryForm->addRow(QString::fromUtf8(page.Control("SMTP_QueueFolder")->caption.c_str()), queue);
  outer->addWidget(delivery);
  outer->addStretch(1);

  auto* button = static_cast<QPushButton*>(test);
  QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(button, &QPushButton::clicked, button, [this] { TestSMTPClick(); });
}

TSMTPTest* MailPageWidget::TestSMTPClick() {
  const SettingsPageInput& input = Input();
  // The numbers as they stand in their edits, read whole: a port typed past
  // its range is refused where it is, with the range, and never replaced
  // by the last value the edit held in range.
  if (Root() == nullptr || !TakeNumbers(*Root())) return nullptr;
  // The page's checks show their box.
  input.press("TestSMTP");
  const MailForm form = static_cast<const MailServerPage&>(*page_).Form();
  if (!MailTestRefusal(form).empty()) return nullptr;
  if (input.settings == nullptr || input.services == nullptr || input.services->messages == nullptr) return nullptr;
  auto* test = new TSMTPTest(*input.services->messages, *input.settings, Root());
  test->setObjectName(QStringLiteral("SMTPTest"));
  test->setAttribute(Qt::WA_DeleteOnClose);
  // The TLS controls as shown too: a test never waits for Apply.
  test->Prepare(form.server, form.sender, form.senderName, form.port, static_cast<int>(form.login),
                MailTransportSettings(form));
  test->open();
  return test;
}

std::unique_ptr<SettingsPageWidget> MakeMailPageWidget() { return std::make_unique<MailPageWidget>(); }

}  // namespace qv
