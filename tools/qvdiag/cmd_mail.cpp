// qvdiag mail: sends one mail through the mail sender and prints its result,
// the SMTP transcript (one "transcript=" line per line) and the mail log file
// written (with --queue). The password is read from the first line of a file
// (--password-file), never taken from the command line.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/connectors/smtp_sender.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

std::string Required(qvdiag::ArgReader& reader, const std::string& name) {
  std::string value;
  if (!reader.TakeOption(name, value)) throw qvdiag::UsageError{name + " is required"};
  return value;
}

int Mail(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string host = Required(reader, "--host");
  const long long port = qvdiag::ParseInteger(Required(reader, "--port"), "--port");
  const std::string from = Required(reader, "--from");
  const std::string to = Required(reader, "--to");
  const std::string subject = Required(reader, "--subject");
  const std::vector<std::string> body = reader.TakeAll("--body");
  if (body.empty()) throw qvdiag::UsageError{"--body is required"};
  const bool html = reader.TakeFlag("--html");
  std::string user;
  std::string passwordFile;
  std::string queue;
  std::string senderName = "Quorvantis";
  std::string caFile;
  const bool hasUser = reader.TakeOption("--user", user);
  const bool hasPasswordFile = reader.TakeOption("--password-file", passwordFile);
  reader.TakeOption("--queue", queue);
  reader.TakeOption("--sender-name", senderName);
  reader.TakeOption("--ca-file", caFile);
  const bool noRequireTls = reader.TakeFlag("--no-require-tls");
  const bool noVerify = reader.TakeFlag("--no-verify");
  reader.Done();
  if (hasUser != hasPasswordFile) throw qvdiag::UsageError{"--user and --password-file go together"};
  if (port < 1 || port > 65535) throw qvdiag::UsageError{"--port must be 1 to 65535"};

  std::string password;
  if (hasPasswordFile) {
    std::ifstream in(passwordFile);
    if (!in) {
      std::cerr << "qvdiag mail: cannot read " << passwordFile << "\n";
      return 1;
    }
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
      std::cerr << "qvdiag mail: " << passwordFile << " holds no password\n";
      return 1;
    }
  }

  qv::SMTP_Sender sender(host, static_cast<int>(port), senderName);
  sender.SetTransportSettings({!noRequireTls, !noVerify, caFile});
  sender.SetQueueFolder(queue);
  sender.SetMessage(to, from, subject);
  if (hasUser) sender.SetLogin(user, password);
  sender.SetHtml(html);
  const int result = sender.SendMail(body);

  qvdiag::FieldLine().Add("result", result).Print();
  std::istringstream transcript(sender.Transcript());
  for (std::string line; std::getline(transcript, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    qvdiag::FieldLine().Add("transcript", line).Print();
  }
  if (!sender.LastMailLogPath().empty()) qvdiag::FieldLine().Add("maillog", sender.LastMailLogPath().string()).Print();
  if (!sender.LastMailLogError().empty()) std::cerr << "qvdiag mail: no mail log: " << sender.LastMailLogError() << "\n";
  if (result == -5) std::cerr << "qvdiag mail: no server or no recipient\n";
  else if (result < 1) std::cerr << "qvdiag mail: the mail was not sent\n";
  return result == 1 ? 0 : 1;
}

QVDIAG_COMMAND("mail",
               "--host H --port P --from A --to LIST --subject S --body B [--body B ...] [--html] "
               "[--user U --password-file F] [--queue DIR] [--sender-name N] [--ca-file F] [--no-require-tls] "
               "[--no-verify]",
               Mail);

}  // namespace
