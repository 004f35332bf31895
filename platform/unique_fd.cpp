#include "platform/unique_fd.h"

#include <unistd.h>

namespace qv {

void UniqueFd::Reset(int fd) {
  Close();
  fd_ = fd;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  // Linux releases the descriptor even when close(2) reports an error, so it
  // is never retried.
  const int result = ::close(fd_);
  fd_ = -1;
  return result;
}

}  // namespace qv
