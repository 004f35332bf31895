// SMTP_Sender: sends one mail at a time over SMTP (libcurl) and files a copy
// of every mail it tried to send as a mail log file (see mail_log.h).
//
// The sender keeps the server, the sender's name and address, the recipient
// list and the login; SendMail turns the body lines into HTML or plain text,
// runs the dialogue with at most two attempts 500 ms apart and answers 1 when
// the server accepted the mail, -1 to -4 for the step of the last attempt
// that failed (-4 connect; -3 greeting, hello, STARTTLS or authentication; -2
// sender, recipients or data; -1 quit, which never fails a mail the server
// has already accepted) and -5 when host or recipients are missing (nothing
// is sent). The transcript of the last dialogue holds our own step markers
// (">> Connect", ">> Helo", ">> StartTLS", ">> Auth", ">> Send", ">> Quit")
// and the server's lines ("<< ..."); what the client sends is never copied
// into it, so credentials never reach a transcript or a log.
//
// Security: with a login and RequireTLS (the default), the login is only ever
// sent inside a STARTTLS session; a server that offers no TLS is refused
// before any credential is sent. Without a login, STARTTLS is used when the
// server offers it. Certificates are checked against the system's store or a
// configured CA file unless VerifyPeer is off.
//
// Stored logins are not read here: the caller hands in a resolver that turns
// a login id into a user name and password (see MailLoginResolver).
//
// A server that cannot be reached (the connection refused or timed out, or
// no greeting within the response time-out) is marked down for the rest of
// the sender's life: later mails to that host and port are not tried, answer
// -4 at once and are filed in "Queue" like any mail that was not sent, so a
// dead server costs one failed dialogue, not one per mail. ForgetDownServers
// lets a later pass try each server once more.
//
// Time goes through the sender's Clock: the pause before the second attempt,
// the footer's stamp and the mail log's name; tests hand in a manual clock.
//
// A sender belongs to the thread that made it; SendMail and Transmit block
// that thread for the whole dialogue.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/date_time.h"

namespace qv {

// The transport settings of the service settings that concern mail.
struct SmtpTransportSettings {
  bool requireTls = true;  // SMTP_RequireTLS: a login travels only over STARTTLS
  bool verifyPeer = true;  // SMTP_VerifyPeer: check the server's certificate
  std::string caFile;      // SMTP_CAFile: empty for the system's store
};

struct MailLogin {
  std::string user;
  std::string password;
};

// Resolves a stored login id (above 0) for mail use; nullopt when the login
// does not exist or may not be used for mail. The engine and the console
// answer it from EngineData::ResolveSecurityObject with kind 30 and only the
// mail use asked, using the credentials only when that answers above 0.
using MailLoginResolver = std::function<std::optional<MailLogin>(int id)>;

class SMTP_Sender {
 public:
  static constexpr long kConnectTimeoutSeconds = 10;
  static constexpr long kResponseTimeoutSeconds = 60;
  static constexpr long kTotalTimeoutSeconds = 600;
  static constexpr int kRetryPauseMs = 500;

  // The clock must outlive the sender.
  SMTP_Sender(std::string host, int port, std::string senderName, MailLoginResolver logins = {},
              Clock& clock = SystemClock());
  ~SMTP_Sender();
  SMTP_Sender(const SMTP_Sender&) = delete;
  SMTP_Sender& operator=(const SMTP_Sender&) = delete;

  void SetTransportSettings(SmtpTransportSettings settings) { transport_ = std::move(settings); }
  // Mail log files go below this folder when its text has at least 4
  // characters; empty (the console) writes none.
  void SetQueueFolder(std::string folder) { queueFolder_ = std::move(folder); }
  const std::string& QueueFolder() const { return queueFolder_; }
  // The connect and response time-outs of each attempt (seconds, at least 1).
  void SetTimeouts(long connectSeconds, long responseSeconds);
  // Whether the host and port were marked down by a failed connection.
  bool IsServerDown(const std::string& host, int port) const;
  void ForgetDownServers() { downServers_.clear(); }
  // Another server; the login is cleared (anonymous until one is applied).
  bool SetServer(std::string host, int port);

  void SetHtml(bool html) { html_ = html; }
  // Empties the recipient list, keeps the sender address and subject and adds
  // the recipients.
  void SetMessage(const std::string& recipients, const std::string& senderAddress, const std::string& subject);
  // Adds the entries of a recipient text (an address list, see
  // mail_address.h: split at ";" and "," outside quoted names and angle
  // addresses), trimmed and lower-cased, each once; empty entries are
  // skipped. An entry keeps its name ("jane doe <jdoe@corp.local>"); RCPT
  // carries only its address.
  void AddRecipients(const std::string& text);
  void ClearRecipients() { recipients_.clear(); }

  // Uses the user and password (both non-empty) for authentication, else
  // sends anonymously; the login id becomes -1. Always true.
  bool SetLogin(const std::string& user, const std::string& password);
  // Uses the stored login `id` through the resolver; 0 counts as -1, and an
  // id that does not resolve leaves the sender anonymous.
  bool UseSecurityLogin(int id);

  // Formats and sends the body, then files the mail log; see the class
  // comment for the answer.
  int SendMail(const std::vector<std::string>& lines);
  // Sends the lines as they stand, with the retry; writes no mail log.
  int Transmit(const std::vector<std::string>& lines);

  // The body as SendMail sends it: in HTML every line gets "<br />" and "----"
  // becomes a blue rule, plus a footer with the sender's name and `now`; in
  // plain text "----" becomes 42 dashes. CR LF inside a line becomes "<br />".
  static std::vector<std::string> FormatBody(const std::vector<std::string>& lines, bool html,
                                             const std::string& senderName, DateTime now);

  const std::string& Transcript() const { return transcript_; }
  // Whether the last dialogue that delivered a mail logged in (sent AUTH).
  // With a login set it is false when the server offered no authentication
  // and the mail went out without the login.
  bool LoggedIn() const { return loggedIn_; }
  const std::string& Log() const { return log_; }
  int LoginId() const { return loginId_; }
  int SendCounter() const { return sendCounter_; }
  bool Html() const { return html_; }
  const std::string& Host() const { return host_; }
  int Port() const { return port_; }
  const std::vector<std::string>& Recipients() const { return recipients_; }
  // The mail log file the last SendMail wrote (empty when none), and why it
  // could not be written.
  const std::filesystem::path& LastMailLogPath() const { return lastMailLogPath_; }
  const std::string& LastMailLogError() const { return lastMailLogError_; }

 private:
  // `unreachable`: the server could not be reached or never greeted.
  int TransmitOnce(const std::string& message, bool& unreachable);

  std::string host_;
  int port_ = 25;
  long connectTimeout_ = kConnectTimeoutSeconds;
  long responseTimeout_ = kResponseTimeoutSeconds;
  std::set<std::pair<std::string, int>> downServers_;
  std::string senderName_;
  MailLoginResolver logins_;
  Clock* clock_;
  SmtpTransportSettings transport_;
  int loginId_ = -1;
  bool loggedIn_ = false;
  int sendCounter_ = 0;
  bool html_ = true;
  std::string senderAddress_;
  std::string subject_;
  std::vector<std::string> recipients_;
  std::string user_;
  std::string password_;
  std::string transcript_;
  std::string queueFolder_;
  std::string log_;
  std::filesystem::path lastMailLogPath_;
  std::string lastMailLogError_;
};

}  // namespace qv
