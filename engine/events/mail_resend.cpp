#include "engine/events/mail_resend.h"

#include <string>

#include "common/connectors/smtp_sender.h"
#include "engine/cycle/engine_log.h"
#include "engine/cycle/scanning_engine.h"

namespace qv {

int ResendQueuedMail(ScanningEngine& engine, const ProcessMailQueueFn& processMailQueue) {
  const ServiceSettings& settings = engine.Settings().Settings();
  if (settings.smtpQueueFolder.size() < 3) return 0;
  engine.Message("Initializing. SMTP resend");
  SMTP_Sender* sender = engine.MailSender();
  if (sender == nullptr || !processMailQueue) return 0;
  sender->SetQueueFolder(settings.smtpQueueFolder);
  sender->SetServer(settings.smtpServer, settings.smtpPort);
  sender->UseSecurityLogin(settings.smtpLogin);
  const int late = processMailQueue(engine, *sender, settings.smtpResendMinutes);
  if (late > 0) {
    WriteEngineLog(engine, 3, 0, nullptr, false, std::to_string(late) + " mails were delivered late to the mailserver");
  }
  return late;
}

}  // namespace qv
