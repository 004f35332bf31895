// Links "planted by another account" for the tests of the link rule: the
// engine follows a symbolic link below the data folder only when root or
// its own account owns it, so a test plants a link and gives it to uid
// 65534 (nobody), which only root may do. A test that needs such a link
// skips itself when it does not run as root (GTEST_SKIP with the reason).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>

namespace qv::test {

inline constexpr uid_t kOtherAccount = 65534;

// Whether links of another account can be planted here.
inline bool CanPlantForeignLinks() { return ::geteuid() == 0; }

// A symbolic link at `at` to `target`, owned by kOtherAccount; false when it
// could not be made or given away.
inline bool PlantForeignLink(const std::filesystem::path& target, const std::filesystem::path& at) {
  std::error_code error;
  std::filesystem::create_symlink(target, at, error);
  return !error && ::lchown(at.c_str(), kOtherAccount, static_cast<gid_t>(-1)) == 0;
}

}  // namespace qv::test

// Skips the running test where links of another account cannot be planted.
#define QV_SKIP_UNLESS_FOREIGN_LINKS()                                                                   \
  do {                                                                                                   \
    if (!::qv::test::CanPlantForeignLinks()) {                                                           \
      GTEST_SKIP() << "planting a link owned by another account (uid 65534) needs root; this test runs " \
                      "as uid "                                                                          \
                   << ::geteuid();                                                                       \
    }                                                                                                    \
  } while (false)
