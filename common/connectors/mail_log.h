// Mail log files: the copy of every mail the sender tried to send, filed
// under "Success" (sent) or "Queue" (not sent) below the queue folder, which
// the engine's queue pass reads back to send the queued ones again and files
// under "Success" or "Failure". The layout is described in docs/mail_log.md.
//
// Publish writes a file whole through AtomicFile under a short hidden
// temporary name (".mail-" and eight hex digits, short enough that the queue
// pass, which takes only names longer than 19 characters, never reads it),
// flushes it and publishes it under its final name "yyyy-mm-dd hh.nn.ss _N"
// without replacing anything: when that name is taken, the counter is raised
// and the next name tried. A failure at any step is answered as one and
// leaves no file under a final name that is not whole (nor a temporary file).
// Files are 0660 and the folders 2770 whatever the umask, so the engine and
// the consoles of the group share the queue.
//
// Stateless functions, safe from any thread; two writers of one folder never
// overwrite each other's files.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

struct MailLogEntry {
  std::string from;        // envelope sender address
  std::string to;          // recipients joined by ";"
  int loginId = -1;        // stored login in use, -1 anonymous
  bool loginGiven = true;  // false when a file read back has no "Login" value
  std::string host;        // SMTP server
  std::string port;        // SMTP port as text
  bool html = false;       // "HTML Formatted"
  std::string logMessage;  // the sender's log, line breaks already replaced by ". "
  std::string subject;
  std::vector<std::string> body;  // the processed body lines
};

namespace MailLog {

// The folders below the queue folder.
inline constexpr const char* kSuccessFolder = "Success";
inline constexpr const char* kQueueFolder = "Queue";
inline constexpr const char* kFailureFolder = "Failure";
// The start of a temporary file's name while it is written.
inline constexpr const char* kTemporaryPrefix = ".mail-";

// "yyyy-mm-dd hh.nn.ss _" followed by the counter in decimal; empty when the
// date-time has no calendar form.
std::string FileName(DateTime when, int counter);

// The file's text: the key lines and the body lines, each ending in CR LF.
// Values lose their CR and LF characters so that a value never breaks the
// line structure the queue pass relies on.
std::string Text(const MailLogEntry& entry);

// Reads a file's text back (UTF-8, or Windows-1252 as older files were
// written): keys by name, the body as every line after the first line that
// begins with "Subject=". A missing or empty "Login" clears loginGiven; a
// value that is not a number reads as -1. The mail is plain text only when
// the "HTML Formatted" value is exactly "No" (a missing line means HTML).
MailLogEntry Parse(std::string_view text);

// Writes `text` into `folder` (created with its missing parents) under
// FileName(when, counter), raising `counter` while the name is taken. The
// queue folder (the parent of `folder`) is reached once, as a configured
// folder, and `folder` opened from it without following a link; the file
// is then made, published and flushed in the folder reached, by its
// descriptor, whatever is put at their paths meanwhile. The path written,
// or the failure; a failure of the last step (the folder's flush) leaves
// the whole file in place. `fileSystem` is the real one when null.
Result<std::filesystem::path> Publish(const std::filesystem::path& folder, std::string_view text, DateTime when,
                                      int& counter, std::shared_ptr<FileSystem> fileSystem = nullptr);

}  // namespace MailLog
}  // namespace qv
