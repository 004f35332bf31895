#include "tests/support/name_exchange.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace qv::test {

NameExchange::NameExchange(const std::filesystem::path& folder, std::string a, std::string b)
    : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), a_(std::move(a)), b_(std::move(b)) {
  if (folder_ < 0) {
    error_.store(errno == 0 ? EBADF : errno);
    return;
  }
  thread_ = std::thread([this] {
    while (!stop_.load(std::memory_order_relaxed)) {
      if (::renameat2(folder_, a_.c_str(), folder_, b_.c_str(), RENAME_EXCHANGE) != 0) {
        error_.store(errno);
        return;
      }
      exchanges_.fetch_add(1);
    }
  });
}

NameExchange::~NameExchange() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  // An odd count leaves the names exchanged: once more puts them back.
  if (folder_ >= 0 && exchanges_.load() % 2 == 1) {
    (void)::renameat2(folder_, a_.c_str(), folder_, b_.c_str(), RENAME_EXCHANGE);
  }
  if (folder_ >= 0) ::close(folder_);
}

void NameExchange::WaitForExchange() {
  while (!Refused() && exchanges_.load() <= seen_) std::this_thread::yield();
  seen_ = exchanges_.load();
}

}  // namespace qv::test
