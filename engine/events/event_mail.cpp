#include "engine/events/event_mail.h"

#include <algorithm>
#include <utility>

#include "common/base/text_tools.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"

namespace qv {
namespace {

void Log(ScanningEngine& engine, int level, int code, const std::string& text) {
  WriteEngineLog(engine, level, code, nullptr, false, text);
}

// The head lines of a mail that carries several messages, and its subject.
void AddCollectionHead(MailObject& mail) {
  if (mail.messageCount <= 1) return;
  std::vector<std::string> head;
  head.push_back("Messages in this mail: " + std::to_string(mail.messageCount));
  head.push_back("<font color='red'>Severity range: " + std::to_string(mail.lowestSeverity) + " to " +
                 std::to_string(mail.highestSeverity) + "</font>");
  if (mail.longestRepetition != 0) {
    head.push_back("One or more messages have lasted for " + std::to_string(mail.longestRepetition + 1) + " times" +
                   (mail.longestRepetition > 254 ? " or more" : "") + ".");
  }
  head.push_back("----");
  head.push_back("<br />");
  mail.body.insert(mail.body.begin(), head.begin(), head.end());
  mail.subject = TextTools::ReplaceAll(mail.subject, "]: '",
                                       " - " + std::to_string(mail.messageCount) + " messages]: '");
}

// Sends one event mail; true when the server took it.
bool SendOne(ScanningEngine& engine, MailObject& mail) {
  AddCollectionHead(mail);
  Log(engine, 9, 0, "Mail - sending");
  const int result = SendEngineMail(engine, mail);
  if (engine.EventMailObserver()) engine.EventMailObserver()(mail, result);
  if (result < 0) {
    Log(engine, 1, 1, "Could not send mail to '" + mail.recipients + "'");
    Log(engine, 1, 0, "SMTP data: " + engine.MailSender()->Transcript());
    return false;
  }
  Log(engine, 9, 0, "Mail - send success");
  return true;
}

}  // namespace

int SendEngineMail(ScanningEngine& engine, const MailObject& mail) {
  const ServiceSettings& settings = engine.Settings().Settings();
  SMTP_Sender& sender = *engine.MailSender();
  if (mail.NamesOwnServer()) {
    sender.SetServer(mail.mailServer, mail.port);
    sender.UseSecurityLogin(mail.loginId);
  } else {
    sender.SetServer(settings.smtpServer, settings.smtpPort);
    sender.UseSecurityLogin(settings.smtpLogin);
  }
  const std::string from = mail.senderAddress.empty() ? settings.smtpSender : mail.senderAddress;
  const std::string subject = mail.subject.empty() ? "[" + settings.smtpFromName + "] Response message" : mail.subject;
  sender.SetHtml(true);
  sender.SetMessage(mail.recipients, from, subject);
  return sender.SendMail(mail.body);
}

int SendEventMail(ScanningEngine& engine, std::unique_ptr<MailObject> mail, const std::string& leadText) {
  auto& pending = engine.PendingMails();
  if (mail && mail->groupKey != 0 && engine.Settings().Settings().smtpSendSingle) {
    const auto found = std::find_if(pending.begin(), pending.end(),
                                    [&](const auto& held) { return held->groupKey == mail->groupKey; });
    if (found != pending.end()) {
      MailObject& held = **found;
      held.highestSeverity = std::max(held.highestSeverity, mail->highestSeverity);
      held.lowestSeverity = std::min(held.lowestSeverity, mail->lowestSeverity);
      held.longestRepetition = std::max(held.longestRepetition, mail->longestRepetition);
      held.messageCount += 1;
      held.body.insert(held.body.end(), mail->body.begin(), mail->body.end());
      return 11;
    }
    if (!leadText.empty()) {
      mail->body.insert(mail->body.begin(), {leadText, "<br />"});
    }
    pending.push_back(std::move(mail));
    return 10;
  }
  if (mail) {
    // The given mail alone; the collected ones wait for the flush.
    SendOne(engine, *mail);
    return 1;
  }
  int failed = 0;
  while (!pending.empty()) {
    std::unique_ptr<MailObject> next = std::move(pending.front());
    pending.erase(pending.begin());
    if (!SendOne(engine, *next)) ++failed;
  }
  return -failed;
}

}  // namespace qv
