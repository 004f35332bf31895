#include "tests/support/syslog_receiver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace qv::test {

SyslogReceiver::SyslogReceiver(const std::filesystem::path& folder) : path_((folder / "log.sock").string()) {
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  unlink(path_.c_str());
  if (fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

SyslogReceiver::~SyslogReceiver() {
  if (fd_ >= 0) close(fd_);
  unlink(path_.c_str());
}

std::vector<std::string> SyslogReceiver::Lines(std::chrono::milliseconds quiet) {
  std::vector<std::string> lines;
  if (fd_ < 0) return lines;
  for (;;) {
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(quiet.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    lines.emplace_back(buffer, static_cast<size_t>(got));
  }
  return lines;
}

}  // namespace qv::test
