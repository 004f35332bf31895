#include "platform/syslog_writer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace qv {
namespace {

constexpr int kFacilityDaemon = 3;
constexpr size_t kMaxText = 1900;

// Appends a decimal number without allocating.
size_t AppendNumber(char* out, size_t at, size_t size, long value) {
  char digits[24];
  size_t n = 0;
  const bool negative = value < 0;
  unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < sizeof digits);
  if (negative && at < size) out[at++] = '-';
  while (n > 0 && at < size) out[at++] = digits[--n];
  return at;
}

size_t AppendText(char* out, size_t at, size_t size, std::string_view text) {
  for (const char ch : text) {
    if (at >= size) break;
    const auto c = static_cast<unsigned char>(ch);
    out[at++] = (c < 0x20 || c == 0x7F) ? ' ' : ch;
  }
  return at;
}

}  // namespace

SyslogWriter::SyslogWriter(std::string ident, std::string socketPath)
    : ident_(std::move(ident)), socketPath_(std::move(socketPath)) {
  if (socketPath_.empty()) {
    const char* fromEnvironment = std::getenv("QUORVANTIS_SYSLOG_SOCKET");
    socketPath_ = (fromEnvironment != nullptr && *fromEnvironment != '\0') ? fromEnvironment : "/dev/log";
  }
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

SyslogWriter::~SyslogWriter() {
  if (fd_ >= 0) close(fd_);
}

bool SyslogWriter::Write(SyslogSeverity severity, std::string_view text) const {
  if (fd_ < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath_.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());

  char line[2048];
  size_t at = 0;
  line[at++] = '<';
  at = AppendNumber(line, at, sizeof line, kFacilityDaemon * 8 + static_cast<int>(severity));
  at = AppendText(line, at, sizeof line, ">");
  at = AppendText(line, at, sizeof line, ident_);
  at = AppendText(line, at, sizeof line, "[");
  at = AppendNumber(line, at, sizeof line, static_cast<long>(getpid()));
  at = AppendText(line, at, sizeof line, "]: ");
  at = AppendText(line, at, sizeof line, text.substr(0, kMaxText));
  const ssize_t sent = sendto(fd_, line, at, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                              static_cast<socklen_t>(sizeof address));
  return sent == static_cast<ssize_t>(at);
}

}  // namespace qv
