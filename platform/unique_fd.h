// UniqueFd: the one owner of a file descriptor. It closes the descriptor when
// it goes, so no path through a function leaks one; closing also releases
// the locks that belong to the open file. Move-only; one thread at a time.
#pragma once

#include <utility>

namespace qv {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Close(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes the descriptor held and takes `fd`.
  void Reset(int fd = -1);
  // Hands the descriptor over without closing it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor; 0, or -1 with errno when close(2) failed (the
  // descriptor is gone either way).
  int Close();

 private:
  int fd_ = -1;
};

}  // namespace qv
