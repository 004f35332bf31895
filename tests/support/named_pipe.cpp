#include "tests/support/named_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace qv::test {

NamedPipe::NamedPipe(std::filesystem::path path, std::chrono::milliseconds patience) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) {
    throw std::system_error(errno, std::generic_category(), "mkfifo " + path_.string());
  }
  watcher_ = std::thread([this, patience] { Watch(patience); });
}

NamedPipe::~NamedPipe() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  watcher_.join();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

void NamedPipe::Watch(std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> hold(lock_);
  if (wake_.wait_for(hold, patience, [this] { return stop_; })) return;
  // From now on every reader waiting in open() is let go: a non-blocking open
  // of the writing end succeeds only while a reader has the pipe open.
  while (!wake_.wait_for(hold, std::chrono::milliseconds(20), [this] { return stop_; })) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      released_.store(true);
      ::close(fd);
    }
  }
}

}  // namespace qv::test
