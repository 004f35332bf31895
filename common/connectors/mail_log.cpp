#include "common/connectors/mail_log.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>

#include <fmt/format.h>

#include "common/base/windows_1252.h"
#include "platform/atomic_file.h"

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

std::string TemporaryName() {
  thread_local std::mt19937 random{std::random_device{}()};
  return fmt::format(".mail-{:08x}", static_cast<unsigned>(random()));
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Moves `from` to `to` only when `to` does not exist: 0, or the error number
// (EEXIST when the name is taken).
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int e = errno;
  if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
  // File systems without renameat2: a hard link refuses an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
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

std::filesystem::path Publish(const std::filesystem::path& folder, std::string_view text, DateTime when,
                              int& counter, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    SetError(error, "cannot create " + folder.string() + ": " + ec.message());
    return {};
  }
  if (FileName(when, counter).empty()) {
    SetError(error, "the date has no calendar form");
    return {};
  }

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder / TemporaryName();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetError(error, "cannot create a file in " + folder.string() + ": " + std::strerror(errno));
    return {};
  }
  const bool written = WriteAll(fd, text);
  const int writeErrno = errno;
  const bool flushed = written && ::fsync(fd) == 0;
  const int flushErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !flushed || !closed) {
    ::unlink(temporary.c_str());
    SetError(error, "cannot write " + temporary.string() + ": " +
                        std::strerror(!written ? writeErrno : !flushed ? flushErrno : errno));
    return {};
  }

  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const auto target = folder / FileName(when, counter);
    const int result = RenameNoReplace(temporary, target);
    if (result == 0) {
      SyncFolder(folder);
      return target;
    }
    if (result != EEXIST) {
      ::unlink(temporary.c_str());
      SetError(error, "cannot publish " + target.string() + ": " + std::strerror(result));
      return {};
    }
    ++counter;
  }
  ::unlink(temporary.c_str());
  SetError(error, "no free mail log name in " + folder.string());
  return {};
}

}  // namespace qv::MailLog
