// The service-logon right behind ModifyACL. Linux has no such right: a
// service runs under any account that exists, so granting it checks that the
// account exists on this machine (getpwnam) and answers 0 with a log line,
// else 13.
//
// - server: absent, empty, "." or this machine's name (with or without a
//   leading "\\") is this machine; any other server answers 13, since
//   nothing can be granted there.
// - account (8-bit): ".\user" and "THISHOST\user" are looked up as "user";
//   any other name ("DOMAIN\user", "user") as given (a directory-joined
//   machine may resolve "DOMAIN\user" through NSS).
// A failure's text goes to standard error and to syslog; a grant's line to
// syslog.
//
// Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

inline constexpr int32_t kServiceLogonRightFailure = 13;

// The account name that is looked up (see above).
std::string LocalAccountName(const std::string& account);

int32_t GrantServiceLogonRight(const char16_t* server, const char* account);

}  // namespace qv
