// qvdiag response-command, event-mail and mail-queue: what a program
// response would run (and, with --run, starting it), event mails sent at
// once or collected per response, and one pass over a mail queue folder.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/connectors/smtp_sender.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/scanning_engine.h"
#include "engine/cycle/default_cycle_stages.h"
#include "engine/events/event_mail.h"
#include "engine/events/mail_queue.h"
#include "engine/events/response_program.h"
#include "platform/data_folder.h"
#include "platform/date_time.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

std::string Required(qvdiag::ArgReader& reader, const std::string& name) {
  std::string value;
  if (!reader.TakeOption(name, value)) throw qvdiag::UsageError{name + " is required"};
  return value;
}

int Port(const std::string& text) {
  const long long port = qvdiag::ParseInteger(text, "--port");
  if (port < 1 || port > 65535) throw qvdiag::UsageError{"--port must be 1 to 65535"};
  return static_cast<int>(port);
}

int ResponseCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string targets = Required(reader, "--targets");
  qv::ResponsePlaceholders values;
  values.device = Required(reader, "--device");
  reader.TakeOption("--description", values.description);
  reader.TakeOption("--monitor", values.monitor);
  std::string severity = "50";
  std::string limit = "0";
  reader.TakeOption("--severity", severity);
  reader.TakeOption("--limit", limit);
  const bool run = reader.TakeFlag("--run");
  reader.Done();
  values.severity = std::to_string(qvdiag::ParseInteger(severity, "--severity"));
  const long long cut = qvdiag::ParseInteger(limit, "--limit");
  if (cut < 0 || cut > 65535) throw qvdiag::UsageError{"--limit must be 0 to 65535"};
  const qv::DateTime now = qv::DateTime::Now();
  if (const auto c = now.ToCivil()) {
    char date[16];
    char time[8];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", c->year, c->month, c->day);
    std::snprintf(time, sizeof time, "%02d:%02d", c->hour, c->minute);
    values.date = date;
    values.time = time;
  }
  const qv::ResponseProgram plan =
      qv::PlanResponseProgram(targets, values, static_cast<int>(cut), qv::DataFolder().string());
  if (plan.Refused()) {
    qvdiag::FieldLine().Add("refused", plan.refusal).Print();
    return 1;
  }
  qvdiag::FieldLine().Add("program", plan.program).Print();
  qvdiag::FieldLine().Add("folder", plan.folder).Print();
  for (const auto& argument : plan.arguments) qvdiag::FieldLine().Add("arg", argument).Print();
  if (!run) return 0;
  const auto started = qv::StartResponseProgram(plan);
  if (!started) {
    qvdiag::FieldLine().Add("result", "-1").Add("pid", "0").Print();
    std::cerr << "qvdiag response-command: " << started.GetStatus().Text() << "\n";
    return 1;
  }
  qvdiag::FieldLine().Add("result", "1").Add("pid", *started).Print();
  return 0;
}

std::vector<int> Severities(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    out.push_back(static_cast<int>(qvdiag::ParseInteger(item, "--severities")));
  }
  if (out.empty()) throw qvdiag::UsageError{"--severities needs at least one number"};
  return out;
}

int EventMail(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string host = Required(reader, "--host");
  const int port = Port(Required(reader, "--port"));
  const std::string to = Required(reader, "--to");
  const std::string response = Required(reader, "--response");
  const std::vector<int> severities = Severities(Required(reader, "--severities"));
  const bool single = reader.TakeFlag("--single");
  std::string queue;
  reader.TakeOption("--queue", queue);
  reader.Done();
  int failures = 0;
  try {
    qv::ScanningEngineSetup setup;
    setup.stages = qv::DefaultCycleStages();
    setup.serverProbe = [](qv::NetworkDevices2& node) {
      node.deviceName = "qvdiag";
      node.computerName = "QVDIAG";
      return 1;
    };
    qv::ScanningEngine engine(std::move(setup));
    qv::ServiceSettings& settings = engine.Settings().Settings();
    settings.smtpServer = host;
    settings.smtpPort = port;
    settings.smtpLogin = 0;
    settings.smtpSendSingle = single;
    if (settings.smtpSender.empty()) settings.smtpSender = "qvdiag@localhost";
    engine.MailSender()->SetQueueFolder(queue);
    engine.MailSender()->SetTransportSettings({false, true, ""});
    engine.EventMailObserver() = [](const qv::MailObject& mail, int result) {
      qvdiag::FieldLine().Add("sent", result).Add("subject", mail.subject).Print();
      if (result < 0) std::cerr << "qvdiag event-mail: the mail was not sent\n";
    };
    auto call = [&](std::unique_ptr<qv::MailObject> mail) {
      const int result = qv::SendEventMail(engine, std::move(mail));
      qvdiag::FieldLine().Add("result", result).Print();
      if (result < 0) failures -= result;
    };
    for (int severity : severities) {
      auto mail = std::make_unique<qv::MailObject>();
      mail->recipients = to;
      mail->subject = "[Events]: '" + response + "'";
      mail->body = {"An event of severity " + std::to_string(severity), "<hr />"};
      mail->lowestSeverity = severity;
      mail->highestSeverity = severity;
      mail->groupKey = 1;
      call(std::move(mail));
    }
    if (single) call(nullptr);
  } catch (const qv::EngineFatalStop& stop) {
    std::cerr << "qvdiag event-mail: the engine stopped (" << stop.code << ")"
              << (stop.code == -2000 ? ": this machine has no engine settings (\\Service)" : "") << "\n";
    return 1;
  }
  return failures == 0 ? 0 : 1;
}

int MailQueue(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string folder = Required(reader, "--folder");
  const std::string host = Required(reader, "--host");
  const int port = Port(Required(reader, "--port"));
  std::string minutes = "90";
  reader.TakeOption("--resend-minutes", minutes);
  reader.Done();
  const long long resend = qvdiag::ParseInteger(minutes, "--resend-minutes");
  qv::SMTP_Sender sender(host, port, "Quorvantis");
  sender.SetTransportSettings({false, true, ""});
  sender.SetQueueFolder(folder);
  qv::MailQueueOptions options;
  options.log = [](int, int, const std::string& text) { std::cerr << "qvdiag mail-queue: " << text << "\n"; };
  std::string error;
  const int result = qv::ProcessMailQueue(sender, static_cast<int>(resend), &error, options);
  const qv::MailQueueCounts counts = qv::CountMailQueue(folder);
  qvdiag::FieldLine()
      .Add("result", result)
      .Add("queue", counts.queue)
      .Add("success", counts.success)
      .Add("failure", counts.failure)
      .Print();
  if (!error.empty()) std::cerr << "qvdiag mail-queue: " << error << "\n";
  return result >= 0 ? 0 : 1;
}

QVDIAG_COMMAND("response-command",
               "--targets TEXT --device NAME [--description T] [--monitor NAME] [--severity N] [--limit N] [--run]",
               ResponseCommand);
QVDIAG_COMMAND("event-mail",
               "--host H --port P --to LIST --response NAME --severities 40,70,55 [--single] [--queue DIR]",
               EventMail);
QVDIAG_COMMAND("mail-queue", "--folder DIR --host H --port P [--resend-minutes N]", MailQueue);

}  // namespace
