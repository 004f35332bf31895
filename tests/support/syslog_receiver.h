// A Unix datagram socket standing in for the system log: programs and
// writers pointed at Path() (QUORVANTIS_SYSLOG_SOCKET) send their lines here.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

class SyslogReceiver {
 public:
  // Binds a socket in `folder`.
  explicit SyslogReceiver(const std::filesystem::path& folder);
  ~SyslogReceiver();
  SyslogReceiver(const SyslogReceiver&) = delete;
  SyslogReceiver& operator=(const SyslogReceiver&) = delete;

  const std::string& Path() const { return path_; }
  // Every line received until none arrives for `quiet`.
  std::vector<std::string> Lines(std::chrono::milliseconds quiet = std::chrono::milliseconds(200));

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace qv::test
