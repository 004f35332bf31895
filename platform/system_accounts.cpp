#include "platform/system_accounts.h"

#include <grp.h>
#include <pwd.h>

#include <vector>

namespace qv {

bool AccountExists(const std::string& account) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  return ::getpwnam_r(account.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

std::optional<unsigned> GroupIdOf(const std::string& group) {
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return static_cast<unsigned>(found->gr_gid);
}

}  // namespace qv
