// LoggedOnUserSearch: which user has an interactive session on a Windows
// machine, read from its user hives. There is no remote registry here: the
// machine's StdRegProv (root\default) lists HKEY_USERS (EnumKey) and tells
// whether a user's "<SID>\Volatile Environment" key exists (0 present, 2
// missing, 5 denied); Win32_Account gives a SID's account and domain.
//
// One object per search; it binds the interface library's WMI entry points
// itself and lets them go when destroyed. One thread at a time.
#pragma once

#include <memory>
#include <string>

#include "common/connectors/interface_binder.h"

namespace qv {

struct WorkerWmiRecord;

class LoggedOnUserSearch {
 public:
  static constexpr uint32_t kUsersHive = 0x80000003u;  // HKEY_USERS

  LoggedOnUserSearch(InterfaceLibraryLocation library, std::string target, uint32_t hostVersionCode);
  ~LoggedOnUserSearch();
  LoggedOnUserSearch(const LoggedOnUserSearch&) = delete;
  LoggedOnUserSearch& operator=(const LoggedOnUserSearch&) = delete;

  // The login of the search (empty: the engine's own identity).
  void SetLogin(const std::u16string& user, const std::u16string& password);

  // Fills account and domain: the number of keys enumerated when a user
  // with a session was found; -5 when the found user's session key was
  // denied; the negated Win32 code when the machine could not be reached;
  // 0 minus the keys enumerated when nobody was found.
  int Find(std::string& account, std::string& domain);
  // 0 present, 2 missing, 5 denied (or another registry code); negative
  // when the call failed.
  int ReadVolatileEnvironment(const std::string& sid);

 private:
  // EnumKey under HKEY_USERS: the registry answer (or a negated Win32 code)
  // and the subkey names.
  int EnumKey(const std::string& path, std::vector<std::string>* names);
  bool LookupAccount(const std::string& sid, std::string& account, std::string& domain);

  InterfaceLibraryLocation library_;
  std::string target_;
  uint32_t hostVersionCode_;
  std::u16string user_;
  std::u16string password_;
  std::unique_ptr<WorkerWmiRecord> wmi_;
};

}  // namespace qv
