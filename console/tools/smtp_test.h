// The SMTP test window's rules, without widgets: the memo of the settings
// under test, the input checks, the body, and the test itself as a job that
// runs on any thread with a sender of its own.
//
// The login is resolved once, on the thread that owns the model, before the
// job starts (ResolveMailLogin); the memo and the mail both use that one
// resolution, so the memo names a user only when the mail logs in as that
// user ("Username: '<user>'"), and says "Anonymous login" otherwise (id 0
// and below, or a login that does not resolve for mail use).
//
// The job copies everything it needs; RunSmtpTest blocks its thread for the
// whole dialogue (two attempts, the sender's time-outs) and touches no model
// and no widget.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/connectors/smtp_sender.h"

namespace qv {

class EngineData;

struct SmtpTestSettings {
  std::string host;
  std::string senderAddress;
  std::string senderName;
  int port = 25;
  int loginId = -1;  // 0 and below: anonymous
};

// The login a stored id stands for in mail use (kind 30); nothing for an id
// of 0 or below, a missing model, or a login that does not resolve.
std::optional<MailLogin> ResolveMailLogin(EngineData* model, int loginId);

// The lines of the settings memo.
std::vector<std::string> SmtpTestMemo(const SmtpTestSettings& settings, const std::optional<MailLogin>& login);

// The refusal text of the input ("" when the test may run): a receiver
// without "@", then an empty subject.
std::string SmtpTestInputError(const std::string& receiver, const std::string& subject);

// The one body line: the typed body, or the fixed test text when empty.
std::string SmtpTestBody(const std::string& body);

struct SmtpTestJob {
  SmtpTestSettings settings;
  std::optional<MailLogin> login;
  SmtpTransportSettings transport;
  std::string receiver;
  std::string subject;
  std::string body;
  bool html = false;
  long connectSeconds = SMTP_Sender::kConnectTimeoutSeconds;
  long responseSeconds = SMTP_Sender::kResponseTimeoutSeconds;
};

struct SmtpTestResult {
  int code = 0;  // SMTP_Sender::SendMail's answer
  // "Success!" and "-------", or "Error!" and "------", then the transcript
  // line by line. A mail delivered without the login under test (the server
  // offered no authentication) reads "Sent without the login: ..." in place
  // of "Success!".
  std::vector<std::string> lines;
};

// Sends the test mail with a sender of its own; any thread.
SmtpTestResult RunSmtpTest(const SmtpTestJob& job);

}  // namespace qv
