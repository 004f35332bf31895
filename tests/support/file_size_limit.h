// FileSizeLimit makes this process's writes fail part-way, as on a full
// disk: while the object lives, a write past `bytes` in any file fails with
// EFBIG (RLIMIT_FSIZE lowered, SIGXFSZ ignored); both are restored with the
// object. The limit is process-wide: one test at a time may hold one.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace qv::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

}  // namespace qv::test
