// The directory exports' settings: values of the interface library's
// "\Interface" subkey (see interface_settings.h), read at every open:
//
//   LDAP_URI_<domain> (string)     the URI of a domain's directory
//                                  ("ldaps://dc1.example.test:636"); the
//                                  domain in lower case. Without it a domain
//                                  is reached at "ldap://" + domain, and
//                                  without a domain libldap's default
//                                  (ldap.conf) is used.
//   LDAP_CAFile (string)           the CA certificates that a directory
//                                  server's certificate is checked against;
//                                  empty: the system's store.
//   LDAP_AllowPlainBind (integer)  1 lets a bind with a password go out in
//                                  clear where TLS cannot be had; 0 (the
//                                  default) refuses such a bind.
//   LDAP_TimeoutSeconds (integer)  the operation time-out (default 60; the
//                                  network time-out is the smaller of it
//                                  and 10).
//
// For tools and tests the environment overrides two of them:
// QUORVANTIS_LDAP_URI (for every domain) and QUORVANTIS_LDAP_CAFILE.
//
// Safe from any thread as long as nobody changes the environment meanwhile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::string_view kLdapUriValuePrefix = "LDAP_URI_";
inline constexpr std::string_view kLdapCaFileValue = "LDAP_CAFile";
inline constexpr std::string_view kLdapAllowPlainBindValue = "LDAP_AllowPlainBind";
inline constexpr std::string_view kLdapTimeoutValue = "LDAP_TimeoutSeconds";
inline constexpr const char* kLdapUriVariable = "QUORVANTIS_LDAP_URI";
inline constexpr const char* kLdapCaFileVariable = "QUORVANTIS_LDAP_CAFILE";

struct DirectorySettings {
  std::string uri;  // empty: libldap's default
  std::string caFile;
  bool allowPlainBind = false;
  int timeoutSeconds = 60;
  // The domains that have a LDAP_URI_<domain> value, in the key's order.
  std::vector<std::string> configuredDomains;
  // Why a value that exists was not used; empty otherwise.
  std::string note;
};

DirectorySettings ReadDirectorySettings(std::string_view domain);

}  // namespace qv
