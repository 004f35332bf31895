#include "engine/events/mail_queue.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "common/base/text_tools.h"
#include "common/connectors/mail_log.h"
#include "common/connectors/smtp_sender.h"
#include "common/model/engine_data.h"
#include "common/records/response_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/trusted_link.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr size_t kShortestQueueName = 20;

// "yyyy-mm-dd hh.nn.ss" of a moment.
std::string StampText(DateTime when) {
  const auto c = when.ToCivil();
  if (!c) return "0000-00-00 00.00.00";
  return fmt::format("{:04}-{:02}-{:02} {:02}.{:02}.{:02}", c->year, c->month, c->day, c->hour, c->minute, c->second);
}

// Moves `file` of the held folder `from` into the held folder `to` as
// `name` without replacing anything; a taken name gets " (n)" added. The
// failure, if any.
Status MoveNoReplace(int from, const std::string& file, int to, const std::string& name) {
  Status moved;
  for (int n = 1; n < 100; ++n) {
    moved = RenameNoReplaceIn(from, file, to, n == 1 ? name : name + " (" + std::to_string(n) + ")");
    if (moved || moved.Code() != StatusCode::kExists) return moved;
  }
  return moved;
}

// A queued mail is a regular file of at most `limit` bytes in the held queue
// folder, opened there without following a link or waiting (a named pipe put
// in its place meanwhile is refused, not waited on); false with the reason
// otherwise.
bool ReadWhole(int queue, const fs::path& file, std::uint64_t limit, std::string& text, std::string& reason) {
  auto bytes = ReadWholeFile(*PosixFileSystem(), file.string(), limit, false, queue);
  if (!bytes) {
    reason = bytes.GetStatus().Text();
    return false;
  }
  text.assign(bytes->begin(), bytes->end());
  return true;
}

// The regular files of the folder `name` in the open folder `base`, which
// is opened without following a link (none are counted through one).
int CountFiles(int base, const std::string& shown, const char* name) {
  auto folder = OpenFoldersIn(base, shown, name, false);
  if (!folder) return 0;
  const auto names = NamesIn(folder->Get());
  if (!names) return 0;
  return static_cast<int>(std::count_if(names->begin(), names->end(),
                                        [&](const std::string& entry) { return RegularFileIn(folder->Get(), entry); }));
}

bool Allowed(const std::vector<MailLoginScope>& scopes, const std::string& host, int port, int32_t login) {
  const std::string lower = TextTools::ToLowerAscii(host);
  return std::any_of(scopes.begin(), scopes.end(), [&](const MailLoginScope& scope) {
    return scope.loginId == login && scope.port == port && TextTools::ToLowerAscii(scope.host) == lower;
  });
}

}  // namespace

int ProcessMailQueue(SMTP_Sender& sender, int resendMinutes, std::string* errorText, const MailQueueOptions& options) {
  const std::string& root = sender.QueueFolder();
  if (root.size() < 3) return -1;
  auto log = [&](int level, int code, const std::string& text) {
    if (options.log) options.log(level, code, text);
  };
  const Clock& clock = options.clock != nullptr ? *options.clock : SystemClock();
  const int defaultLogin = sender.LoginId();
  const fs::path base(root);
  const fs::path queue = base / MailLog::kQueueFolder;
  // The configured folder is reached as every configured folder is: a link
  // in its place (below the data folder) is followed only when root or this
  // program's account owns it; another's is said, and nothing is read or
  // moved. The pass then works in the folders it holds: one swapped for a
  // link meanwhile is not followed.
  auto held = OpenConfiguredFolder(root, DataFolder().string(), true);
  if (!held) {
    log(0, 0, "Mail queue: " + held.GetStatus().Text());
    if (errorText != nullptr) *errorText += held.GetStatus().Text() + ". ";
    return 0;
  }
  // The folders below the configured one are never taken through a link:
  // one planted there is said and nothing is moved into it.
  UniqueFd folders[3];
  const char* names[3] = {MailLog::kQueueFolder, MailLog::kSuccessFolder, MailLog::kFailureFolder};
  std::string queueRefusal;
  for (int i = 0; i < 3; ++i) {
    auto opened = OpenFoldersIn(held->Get(), root, names[i], true);
    if (!opened) {
      const Status& made = opened.GetStatus();
      if (i == 0) queueRefusal = made.Text();
      log(made.Code() == StatusCode::kNotRegularFile ? 0 : 2, 0, "Mail queue: " + made.Text());
      continue;
    }
    folders[i] = std::move(*opened);
  }
  const UniqueFd& queueFolder = folders[0];
  const UniqueFd& successFolder = folders[1];
  const UniqueFd& failureFolder = folders[2];
  if (!queueFolder.IsOpen()) {
    if (errorText != nullptr) *errorText += queueRefusal + ". ";
    return 0;
  }

  auto listed = NamesIn(queueFolder.Get());
  if (!listed) {
    if (errorText != nullptr) *errorText += Status::FromErrno(errno, queue.string(), "cannot read the folder").Text() + ". ";
    return 0;
  }
  std::vector<std::string> entries = std::move(*listed);
  std::sort(entries.begin(), entries.end());

  sender.ForgetDownServers();
  const DateTime now = clock.Now();
  const auto wallNow = std::chrono::system_clock::now();
  int delivered = 0;
  for (const std::string& name : entries) {
    const fs::path file = queue / name;
    struct stat info {};
    if (::fstatat(queueFolder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        name.size() < kShortestQueueName || S_ISDIR(info.st_mode)) {
      continue;
    }
    // A link or a pipe planted among the mails is neither followed nor
    // read, and it is said.
    if (!S_ISREG(info.st_mode)) {
      const std::string why =
          S_ISLNK(info.st_mode) ? "it is a symbolic link, which is not followed here" : FileKindText(info.st_mode);
      if (options.refused) {
        options.refused(file.string(), why);
      } else {
        log(0, 0, "Mail queue: the mail " + name + " stays in the queue unread: " + why);
      }
      continue;
    }

    const auto written = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(wallNow - written).count();
    if (minutes > resendMinutes) {
      if (!failureFolder.IsOpen()) continue;
      if (Status moved = MoveNoReplace(queueFolder.Get(), name, failureFolder.Get(), name + ".Quit." + StampText(now));
          !moved) {
        log(2, 0, "Mail queue: the mail " + name + " is past its resend limit but stays: " + moved.Text());
      } else {
        log(5, 0, "Mail queue: the mail " + name + " was given up after " + std::to_string(minutes) + " minutes");
      }
      continue;
    }
    std::string text;
    if (std::string reason; !ReadWhole(queueFolder.Get(), file, options.maxMailBytes, text, reason)) {
      log(2, 0, "Mail queue: the mail " + name + " cannot be read and stays in the queue (" + reason + ")");
      continue;
    }
    const MailLogEntry entry = MailLog::Parse(text);
    if (entry.from.size() <= 3) continue;
    // A mail sent could not leave the queue: it waits until it can.
    if (!successFolder.IsOpen()) continue;

    int port = 0;
    const std::string portText(TextTools::Trim(entry.port));
    if (!portText.empty() && portText.size() <= 5 &&
        std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      port = std::stoi(portText);
    }
    if (sender.IsServerDown(entry.host, port)) continue;
    sender.ClearRecipients();
    sender.SetServer(entry.host, port);
    sender.SetHtml(entry.html);
    sender.SetMessage(entry.to, entry.from, entry.subject);
    const int login = entry.loginGiven ? entry.loginId : defaultLogin;
    if (login > 0) {
      if (Allowed(options.loginScopes, entry.host, port, login)) {
        sender.UseSecurityLogin(login);
      } else {
        log(2, 0, "Mail queue: the mail " + name + " goes to " + entry.host + ":" + std::to_string(port) +
                      " without the stored login " + std::to_string(login) + ", which is not for that server");
      }
    }
    if (sender.Transmit(entry.body) != 1) continue;
    ++delivered;
    if (Status moved = MoveNoReplace(queueFolder.Get(), name, successFolder.Get(), name + ".Late." + StampText(now));
        !moved) {
      log(1, 1, "Mail queue: the mail " + name + " was delivered but could not leave the queue: " + moved.Text());
    }
  }
  return delivered;
}

MailQueueCounts CountMailQueue(const std::string& queueFolder) {
  // Reached as the pass reaches it.
  auto held = OpenConfiguredFolder(queueFolder, DataFolder().string(), false);
  if (!held) return {};
  return {CountFiles(held->Get(), queueFolder, MailLog::kQueueFolder),
          CountFiles(held->Get(), queueFolder, MailLog::kSuccessFolder),
          CountFiles(held->Get(), queueFolder, MailLog::kFailureFolder)};
}

std::vector<MailLoginScope> EngineMailLoginScopes(ScanningEngine& engine) {
  const ServiceSettings& settings = engine.Settings().Settings();
  std::vector<MailLoginScope> scopes;
  if (!settings.smtpServer.empty()) scopes.push_back({settings.smtpServer, settings.smtpPort, settings.smtpLogin});
  for (const ResponseObject* r = engine.Model().FirstResponse(); r != nullptr; r = r->Next()) {
    if (r->Kind() != kResponseKindMail || !r->HasOption(kResponseOwnMailServer) || r->HasOption(kResponseDeleted)) {
      continue;
    }
    const std::string server = r->MailServerName();
    if (server.empty()) continue;
    scopes.push_back({server, static_cast<int>(r->Image().mailPort), static_cast<int32_t>(r->Image().loginId)});
  }
  return scopes;
}

int ResendQueuedMail(ScanningEngine& engine) {
  const ServiceSettings& settings = engine.Settings().Settings();
  // Without a queue folder no mail waits anywhere: the step is skipped,
  // status text included.
  if (settings.smtpQueueFolder.size() < 3) return 0;
  engine.Message("Initializing. SMTP resend");
  SMTP_Sender& sender = *engine.MailSender();
  sender.SetServer(settings.smtpServer, settings.smtpPort);
  sender.UseSecurityLogin(settings.smtpLogin);
  MailQueueOptions options;
  options.loginScopes = EngineMailLoginScopes(engine);
  options.log = [&](int level, int code, const std::string& text) {
    WriteEngineLog(engine, level, code, nullptr, false, text);
  };
  options.refused = [&](const std::string& path, const std::string& why) {
    SayRefusal(engine, "Cannot send the queued mail", path, why);
  };
  std::string error;
  const int delivered = ProcessMailQueue(sender, settings.smtpResendMinutes, &error, options);
  if (delivered > 0) {
    WriteEngineLog(engine, 3, 0, nullptr, false, std::to_string(delivered) + " mails were delivered late to the mailserver");
  } else if (!error.empty()) {
    WriteEngineLog(engine, 2, 0, nullptr, false, "The mail queue cannot be read: " + error);
  }
  return delivered;
}

}  // namespace qv
