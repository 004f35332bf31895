#include "interface_library/requests/service_logon_right.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "common/base/fixed_text.h"
#include "interface_library/requests/request_record.h"
#include "platform/ascii_chars.h"
#include "platform/machine_name.h"

namespace qv {
namespace {

bool IsThisMachine(std::string_view name) {
  while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  if (name.empty() || name == ".") return true;
  return AsciiEqualsIgnoringCase(name, LocalMachineName()) || AsciiEqualsIgnoringCase(name, SystemHostName()) ||
         AsciiEqualsIgnoringCase(name, "localhost");
}

int32_t Refuse(const std::string& text) {
  std::fprintf(stderr, "ModifyACL: %s\n", text.c_str());
  syslog(LOG_USER | LOG_WARNING, "ModifyACL: %s", text.c_str());
  return kServiceLogonRightFailure;
}

}  // namespace

std::string LocalAccountName(const std::string& account) {
  const size_t slash = account.find('\\');
  if (slash == std::string::npos) return account;
  const std::string_view domain = std::string_view(account).substr(0, slash);
  if (domain == "." || (!domain.empty() && IsThisMachine(domain))) return account.substr(slash + 1);
  return account;
}

int32_t GrantServiceLogonRight(const char16_t* server, const char* account) {
  const std::string serverName =
      server == nullptr ? std::string() : Utf16ToUtf8(std::u16string_view(server, BoundedWideLength(server, 1024)));
  if (!IsThisMachine(serverName)) {
    return Refuse("the policy of " + serverName + " cannot be changed from this machine (the RPC server is unavailable).");
  }
  const std::string name = LocalAccountName(account == nullptr ? std::string() : std::string(account));
  if (name.empty()) return Refuse("No mapping between account names and security IDs was done ().");
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  while ((error = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || found == nullptr) {
    return Refuse("No mapping between account names and security IDs was done (" + name + ").");
  }
  syslog(LOG_USER | LOG_INFO, "ModifyACL: %s (uid %u) may run services; Linux needs no logon right for it.",
         name.c_str(), static_cast<unsigned>(found->pw_uid));
  return 0;
}

}  // namespace qv
