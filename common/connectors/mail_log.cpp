#include "common/connectors/mail_log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>

#include <fmt/format.h>

#include "common/base/windows_1252.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/trusted_link.h"

namespace qv::MailLog {
namespace {

constexpr int kMaxNameAttempts = 10000;

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

}  // namespace

std::string FileName(DateTime when, int counter) {
  const auto civil = when.ToCivil();
  if (!civil) return {};
  return fmt::format("{:04}-{:02}-{:02} {:02}.{:02}.{:02} _{}", civil->year, civil->month, civil->day, civil->hour,
                     civil->minute, civil->second, counter);
}

std::string Text(const MailLogEntry& entry) {
  std::string out;
  out += "From=" + OneLine(entry.from) + "\r\n";
  out += "To=" + OneLine(entry.to) + "\r\n";
  out += "Login=" + std::to_string(entry.loginId) + "\r\n";
  out += "SMTP Server=" + OneLine(entry.host) + "\r\n";
  out += "SMTP Port=" + OneLine(entry.port) + "\r\n";
  out += std::string("HTML Formatted=") + (entry.html ? "Yes" : "No") + "\r\n";
  out += "Log Message=" + OneLine(entry.logMessage) + "\r\n";
  out += "Subject=" + OneLine(entry.subject) + "\r\n";
  for (const auto& line : entry.body) out += line + "\r\n";
  return out;
}

MailLogEntry Parse(std::string_view raw) {
  const std::string text = DecodeLegacyText(raw);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }

  MailLogEntry entry;
  entry.loginGiven = false;
  // Only "HTML Formatted=No" means plain text; a file without the line is HTML.
  entry.html = true;
  bool inBody = false;
  bool seen[7] = {};
  for (const auto& line : lines) {
    if (inBody) {
      entry.body.push_back(line);
      continue;
    }
    if (line.starts_with("Subject=")) {
      entry.subject = line.substr(8);
      inBody = true;
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    // The first line of each key counts.
    auto take = [&](int index, const char* name) {
      if (key != name || seen[index]) return false;
      seen[index] = true;
      return true;
    };
    if (take(0, "From")) {
      entry.from = value;
    } else if (take(1, "To")) {
      entry.to = value;
    } else if (take(2, "Login")) {
      if (!value.empty()) {
        entry.loginGiven = true;
        int id = -1;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), id);
        entry.loginId = (ec == std::errc() && ptr == value.data() + value.size()) ? id : -1;
      }
    } else if (take(3, "SMTP Server")) {
      entry.host = value;
    } else if (take(4, "SMTP Port")) {
      entry.port = value;
    } else if (take(5, "HTML Formatted")) {
      entry.html = value != "No";
    } else if (take(6, "Log Message")) {
      entry.logMessage = value;
    }
  }
  return entry;
}

Result<std::filesystem::path> Publish(const std::filesystem::path& folder, std::string_view text, DateTime when,
                                      int& counter, std::shared_ptr<FileSystem> fileSystem) {
  if (!fileSystem) fileSystem = PosixFileSystem();
  if (FileName(when, counter).empty()) {
    return Status(StatusCode::kInvalid, folder.string(), "cannot name a mail log file in")
        .WithReason("the date has no calendar form");
  }
  // The queue folder is the one configured, reached as every configured
  // folder is: a link in its place below the data folder is followed only
  // when root or this program's account owns it. Its Queue, Success and
  // Failure folders are made and opened from it, never through a link
  // planted there. Everything after is done in the folder reached, by its
  // descriptor: the file is made, published and flushed there, so a folder
  // of the path swapped meanwhile changes nothing.
  const std::string base = folder.parent_path().string();
  auto held = OpenConfiguredFolder(base, DataFolder().string(), true);
  if (!held) return held.GetStatus();
  auto reached = OpenFoldersIn(held->Get(), base, folder.filename().string(), true);
  if (!reached) return reached.GetStatus();
  const int at = reached->Get();

  AtomicFileOptions options;
  options.fileSystem = fileSystem;
  options.temporaryPrefix = kTemporaryPrefix;
  options.folder = at;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::string name = FileName(when, counter);
    // A name seen taken costs no write; one taken meanwhile is refused by
    // the publish itself.
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      ++counter;
      continue;
    }
    const auto target = folder / name;
    AtomicFile file(target, options);
    if (!file.Open() || !file.Write(text)) return file.Failure();
    switch (file.Commit(AtomicCommitMode::kNoReplace)) {
      case AtomicFileStatus::kOk:
        return target;
      case AtomicFileStatus::kExists:
        ++counter;
        continue;
      case AtomicFileStatus::kFailed:
        return file.Failure();
    }
  }
  return Status(StatusCode::kExists, folder.string(), "cannot name a mail log file in")
      .WithReason("every name of that second up to counter " + std::to_string(counter) + " is taken");
}

}  // namespace qv::MailLog
