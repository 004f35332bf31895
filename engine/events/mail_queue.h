// The mail queue pass: sends the mails waiting in "Queue" below the
// sender's queue folder again and files them away.
//
// Folders below the queue folder: "Queue" (mails not sent yet), "Success"
// (a late delivery as its old name + ".Late." + the time of the pass) and
// "Failure" (a mail past the resend limit as its old name + ".Quit." + the
// time); the pass creates them (group-only, 2770) when they are missing.
// Files are moved without replacing any: a name that is taken gets " (2)",
// " (3)" ... added. A mail leaves "Queue" only by such a move after the
// server accepted it, or past the resend limit into "Failure", where it
// stays; a crash between the send and the move sends it again next time.
// An unreadable file stays (and is logged); names of 19 characters or fewer
// (a mail log file being written among them) are not touched. A link or a
// named pipe among the mails is never followed or read: it stays, and it
// is said (once a cycle in the engine's log).
//
// Stored logins: a queue file names its server, port and login, so whoever
// can write the folder could send a stored login to a server of their own.
// A login (the file's, or the sender's login of the moment the pass began
// when the file names none) is applied only where a MailLoginScope allows
// that login for that host and port; otherwise the mail goes out without
// one, and that is logged.
//
// Down servers: each server is tried once more in the pass; after a failed
// connection (see SMTP_Sender) its other mails stay in "Queue" untried.
//
// Service thread only; it uses the engine's single sender.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace qv {

class SMTP_Sender;
class ScanningEngine;

// A login that may be used with one server.
struct MailLoginScope {
  std::string host;  // compared without regard to ASCII case
  int port = 25;
  int32_t loginId = 0;
};

struct MailQueueOptions {
  std::vector<MailLoginScope> loginScopes;
  // Where the pass's own lines go (level, code, text); empty: nowhere.
  std::function<void(int level, int code, const std::string& text)> log;
  // Told each entry of "Queue" that is neither a mail nor a folder (a
  // symbolic link, a named pipe) with its path and why it stays unread;
  // empty: a level-0 line of `log` says it.
  std::function<void(const std::string& path, const std::string& why)> refused;
  // The clock of the resend limit and of the new names.
  Clock* clock = nullptr;  // null: the system clock
  // A queued mail is read only when it is a regular file of at most this
  // many bytes (far above any mail the sender files); anything else stays
  // in the queue with its reason logged.
  std::uint64_t maxMailBytes = 64ull << 20;
};

// The pass: the number of mails delivered; 0 when "Queue" cannot be read
// (`errorText`, when given, gains the reason and ". "); -1 when the
// sender's queue folder has fewer than 3 characters (nothing is touched).
int ProcessMailQueue(SMTP_Sender& sender, int resendMinutes, std::string* errorText,
                     const MailQueueOptions& options = {});

// The files in the three folders, for reports.
struct MailQueueCounts {
  int queue = 0;
  int success = 0;
  int failure = 0;
};
MailQueueCounts CountMailQueue(const std::string& queueFolder);

// The logins the engine may send with: SMTP_Login at SMTP_Server and
// SMTP_Port, and each response's login at the response's own server.
std::vector<MailLoginScope> EngineMailLoginScopes(ScanningEngine& engine);

// The cycle's resend step: with an SMTP_QueueFolder of at least three
// characters, the status text "Initializing. SMTP resend", then the pass with
// SMTP_ResendMinutes, the default server and login set first; logs the count
// of late deliveries. The count delivered; 0 without a queue folder.
int ResendQueuedMail(ScanningEngine& engine);

}  // namespace qv
