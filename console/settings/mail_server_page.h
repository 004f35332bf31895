// The "Mail server" page's rules, without widgets: the engine's mail
// settings (service settings) and the hour of the nagging mails (the whole
// byte 223 of the settings block, "_EngineB"), the sender line, the test's
// checks, Browse and Apply.
//
// The port runs from 1 to 65535 (the sender refuses others); the hour of
// the nagging mails is written as a whole byte, so its upper three bits
// become 0. Beside the mail settings the page shows the transport's
// security: "Require TLS for the login", "Verify the server's certificate"
// and "CA file" ("SMTP_RequireTLS", "SMTP_VerifyPeer", "SMTP_CAFile").
//
// One thread (the user-interface thread), like the model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/connectors/smtp_sender.h"
#include "console/tools/service_settings_access.h"

namespace qv {

class ChoiceList;
class ClientSetupData;

inline constexpr const char* kMailPageHint = "Define a default SMTP capable mail server.";
inline constexpr const char* kMailServerIllegalText = "Server name illegal";
inline constexpr const char* kMailSenderIllegalText = "Sender must be a legal SMTP address";
inline constexpr const char* kMailPortRangeText = "The port must lie between 1 and 65535";
inline constexpr const char* kMailQueueDialogCaption = "Select folder for the database store";
inline constexpr int kMailLowestPort = 1;
inline constexpr int kMailHighestPort = 65535;

struct MailForm {
  std::string server;
  int port = 25;
  std::string sender;        // "Sender address"
  std::string senderName;    // "Sender name (optional)"
  std::int64_t login = -1;   // the selected "Connect as" value; -1 none selected
  bool sendSingle = true;
  std::string heartbeatTarget;
  int heartbeatHour = 0;
  int resendMinutes = 90;
  int nagHour = 0;
  std::string queueFolder;
  bool requireTls = true;
  bool verifyPeer = true;
  std::string caFile;
  bool nagInfo = false;      // "Nagging mails sent today" shown
};

// SMTPShow: the values of the model's service settings and settings block;
// `logins` gets the "Connect as" choices with "Default" first (a stored 0
// stays "Default"). The form's login is the stored one.
MailForm LoadMailForm(ClientSetupData& settings, ChoiceList& logins);
// "Sender: '<address>'" without a name, else "Sender: '<name> <<address>>'".
std::string MailSenderLine(const std::string& address, const std::string& name);
// The test's checks: the error box's text, or empty when the test may run.
std::string MailTestRefusal(const MailForm& form);
// The transport security the page's controls stand for: the test sends
// with it as shown, before (and without) Apply.
SmtpTransportSettings MailTransportSettings(const MailForm& form);

struct MailApply {
  std::string refusal;      // a value the page does not take; nothing changed
  SettingsWrite write;
  bool committed = false;   // the "_EngineB" record was sent
  int engineBCommit = 0;
};
// The values into the model's service settings and settings block (the
// nagging hour as the whole byte); false, with nothing changed, for a port
// outside 1 to 65535.
bool StoreMailForm(ClientSetupData& settings, const MailForm& form);
// Apply: StoreMailForm; then, while changes are allowed and the service
// settings were read, the service settings to "\Commit" and the "_EngineB"
// record (also when the write failed).
MailApply ApplyMailPage(ClientSetupData& settings, const MailForm& form);

// Browse: the queue folder as this console reaches it, in double quotes;
// none for an empty folder.
std::optional<std::string> MailQueueBrowseTarget(ClientSetupData& settings, const std::string& folder);

}  // namespace qv
