// SyslogWriter: sends lines to the system log, where the engine reports what
// the console cannot see (a second engine, a fatal stop, a log file that
// cannot be opened, a stop request).
//
// Each line is one datagram in the local syslog form "<PRI>ident[pid]: text"
// (facility daemon) sent to a Unix datagram socket: "/dev/log" unless the
// environment variable QUORVANTIS_SYSLOG_SOCKET names another (tests point it
// at a socket of their own). Sending never blocks and never fails loudly: a
// missing or full socket loses the line, and Write answers false.
//
// Write is async-signal-safe once the writer is constructed (it formats into
// a stack buffer and calls sendto), so a signal handler may use it. A writer
// may be shared by threads; each Write is one system call.
#pragma once

#include <string>
#include <string_view>

namespace qv {

enum class SyslogSeverity : int {
  kError = 3,
  kWarning = 4,
  kNotice = 5,
  kInfo = 6,
};

class SyslogWriter {
 public:
  // `socketPath` empty: the environment's choice, else "/dev/log".
  explicit SyslogWriter(std::string ident, std::string socketPath = {});
  ~SyslogWriter();
  SyslogWriter(const SyslogWriter&) = delete;
  SyslogWriter& operator=(const SyslogWriter&) = delete;

  // Sends one line (control characters become blanks, at most 1900 bytes of
  // text). False when the line could not be handed to the socket.
  bool Write(SyslogSeverity severity, std::string_view text) const;

  const std::string& SocketPath() const { return socketPath_; }

 private:
  std::string ident_;
  std::string socketPath_;
  int fd_ = -1;
};

}  // namespace qv
