#include "engine/host/heartbeat.h"

#include <memory>
#include <string>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/engine_model_operations.h"
#include "engine/core/file_operations.h"
#include "engine/core/scanning_engine.h"
#include "engine/events/event_mail.h"

namespace qv {
namespace {

constexpr uint32_t kSizeWarning = 1u << 8;

void Log(ScanningEngine& engine, int level, int code, const std::string& text) {
  WriteEngineLog(engine, level, code, nullptr, false, text);
}

int HourOf(DateTime now) {
  const auto civil = now.ToCivil();
  return civil ? civil->hour : 0;
}

// Raises the warning when the size in kilobytes of `name` in the held log
// folder is above the limit.
bool CheckOne(ScanningEngine& engine, int32_t limit, int folder, const std::string& name, int which) {
  if (limit == 0) return false;
  const int64_t bytes = FileSizeIn(folder, name);
  if (bytes < 0) return false;
  const int64_t kilobytes = bytes / 1024;
  if (limit >= kilobytes) return false;
  auto event = std::make_unique<EventObject>(0, 0, false, kEventKindNotification);
  event->SetFlag(kSizeWarning, true);
  event->SetData({which, static_cast<int32_t>(kilobytes)});
  engine.Model().Events().push_back(std::move(event));
  return true;
}

}  // namespace

int CheckFileSizes(ScanningEngine& engine) {
  const ServiceSettings& settings = engine.Settings().Settings();
  if (settings.warningEventSize == 0 && settings.warningLogSize == 0) return 0;
  // The files are looked at in the log folder the cycle reached.
  auto folder = engine.LogFolder();
  if (!folder) return 0;
  const std::string base = engine.Location().DatabaseName();
  int raised = 0;
  if (CheckOne(engine, settings.warningEventSize, folder->fd, base + "_events.csv", 0)) ++raised;
  if (CheckOne(engine, settings.warningLogSize, folder->fd, base + ".log", 1)) ++raised;
  return raised;
}

int SendNaggingMessages(ScanningEngine& engine, DateTime now) {
  EngineData& model = engine.Model();
  if (model.NaggingMailsSentToday(now) || HourOf(now) < model.store.ReminderHour()) return 1;
  ServiceSettings& settings = engine.Settings().Settings();
  static constexpr const char* kTemplate =
      "A task deadline on [DE] has been reached.<br /><br /><span style='font-size: 16px; color: red;'>Deadline "
      "[DA]</span><br /><br /><span style='font-size: 10px;'>(Once the task has been resolved, disable the task "
      "deadline on [DE] in order to stop this message from being sent again)</span>";
  for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    if (node->IsDeleted() || (node->flags & kDdTaskMessage) == 0 || !node->DeadlinePassedAt(now) ||
        node->taskUserId == 0) {
      continue;
    }
    const DynamicData* user = model.FindNode(model.FirstUser(), node->taskUserId, false);
    if (user == nullptr || !user->IsUser() || !HasMailAddress(model, user)) continue;
    engine.Message("Sending nagging messages");
    MailObject mail;
    mail.senderAddress = settings.smtpSender;
    mail.subject = settings.smtpFromName + ": Task deadline on " + node->Name();
    // The body is HTML: the device's name goes in as text.
    std::string body = TextTools::ReplaceAll(kTemplate, "[DE]", TextTools::EscapeHtml(node->Name()));
    body = TextTools::ReplaceAll(body, "[DA]", node->taskDeadline.DateText());
    mail.body.push_back(body);
    mail.recipients = model.NodeMailAddress(user, false);
    if (SendEngineMail(engine, mail) < 0) {
      Log(engine, 1, 1, "Could not send nagging message to '" + mail.recipients + "'");
      Log(engine, 1, 0, "SMTP data: " + engine.MailSender()->Transcript());
      continue;
    }
    Log(engine, 5, 0, "Nagging message delivered to mailserver");
    settings.smtpHeartbeatDay = static_cast<int32_t>(now.DayNumber());
  }
  StampReminderMails(model, true, now);
  return 1;
}

int SendHeartbeat(ScanningEngine& engine, DateTime now) {
  ServiceSettings& settings = engine.Settings().Settings();
  if (settings.smtpHeartbeatTarget.empty()) return 1;
  const int64_t today = now.DayNumber();
  if (settings.smtpHeartbeatDay != 0 &&
      (today <= settings.smtpHeartbeatDay || HourOf(now) <= settings.smtpHeartbeatHrs)) {
    return 1;
  }
  engine.Message("Sending heartbeat message");
  MailObject mail;
  mail.senderAddress = settings.smtpSender;
  mail.subject = settings.smtpFromName + " heartbeat message";
  const std::string fromName = TextTools::EscapeHtml(settings.smtpFromName);
  mail.body = {"This is an <i>I'm alive</i> status message from " + fromName,
               "<span style='color: gray; font-size: 10px;'>This message is generated in order to inform that " +
                   fromName + " is operational.</span>",
               "<br />No user action is required."};
  mail.recipients = settings.smtpHeartbeatTarget;
  if (SendEngineMail(engine, mail) < 0) {
    Log(engine, 1, 1, "Could not send heartbeat message");
    Log(engine, 1, 0, "SMTP data: " + engine.MailSender()->Transcript());
    return 1;
  }
  Log(engine, 5, 0, "Heartbeat message delivered to mailserver");
  settings.smtpHeartbeatDay = static_cast<int32_t>(today);
  // The cycle's own write-back has already happened.
  engine.Settings().WriteEngineSettings(0, static_cast<int>(engine.Model().store.idleMinutes));
  return 1;
}

}  // namespace qv
