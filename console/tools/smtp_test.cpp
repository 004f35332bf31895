#include "console/tools/smtp_test.h"

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"

namespace qv {

namespace {

constexpr int kMailLoginKind = 30;
constexpr const char* kTestText = "This is a test message from Quorvantis Server Monitoring";

}  // namespace

std::optional<MailLogin> ResolveMailLogin(EngineData* model, int loginId) {
  if (model == nullptr || loginId <= 0) return std::nullopt;
  std::u16string password;
  std::u16string user;
  if (model->ResolveSecurityObject(loginId, kMailLoginKind, true, false, false, &password, &user, nullptr) <= 0) {
    return std::nullopt;
  }
  MailLogin login{Utf16ToUtf8(user), Utf16ToUtf8(password)};
  // The sender logs in only with both texts; otherwise it sends anonymously.
  if (login.user.empty() || login.password.empty()) return std::nullopt;
  return login;
}

std::vector<std::string> SmtpTestMemo(const SmtpTestSettings& settings, const std::optional<MailLogin>& login) {
  std::vector<std::string> lines;
  lines.push_back("SMTP Server: '" + settings.host + "'. Port: " + std::to_string(settings.port));
  lines.push_back(settings.senderName.empty()
                      ? "Sender: '" + settings.senderAddress + "'"
                      : "Sender: '" + settings.senderName + " <" + settings.senderAddress + ">'");
  lines.push_back(login ? "Username: '" + std::string(TextTools::Trim(login->user)) + "'" : "Anonymous login");
  return lines;
}

std::string SmtpTestInputError(const std::string& receiver, const std::string& subject) {
  if (receiver.find('@') == std::string::npos) return "Mail receiver must be a legal SMTP address";
  if (subject.empty()) return "Please enter a subject";
  return {};
}

std::string SmtpTestBody(const std::string& body) { return body.empty() ? std::string(kTestText) : body; }

SmtpTestResult RunSmtpTest(const SmtpTestJob& job) {
  SMTP_Sender sender(job.settings.host, job.settings.port, job.settings.senderName);
  sender.SetTransportSettings(job.transport);
  sender.SetTimeouts(job.connectSeconds, job.responseSeconds);
  sender.SetMessage(job.receiver, job.settings.senderAddress, job.subject);
  if (job.login) sender.SetLogin(job.login->user, job.login->password);
  sender.SetHtml(job.html);
  SmtpTestResult result;
  result.code = sender.SendMail({SmtpTestBody(job.body)});
  if (result.code < 0) {
    result.lines = {"Error!", "------"};
  } else if (job.login && !sender.LoggedIn()) {
    // Delivered, but the login under test was never tried: the server
    // offered no authentication.
    result.lines = {"Sent without the login: the server offered no authentication", "-------"};
  } else {
    result.lines = {"Success!", "-------"};
  }
  for (const std::string& line : TextTools::Split(sender.Transcript(), "\r\n")) {
    if (!line.empty()) result.lines.push_back(line);
  }
  return result;
}

}  // namespace qv
