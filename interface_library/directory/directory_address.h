// The texts that lead from the directory exports' arguments to an LDAP
// connection: directory paths "LDAP://[server/]DN", the name a simple bind
// uses for a user of a domain, and the DNS name of a naming context.
//
// Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct DirectoryPath {
  std::string server;  // empty when the path names none
  std::string dn;      // empty for "LDAP://" or "LDAP://server/"
};

// Splits "LDAP://[server/]DN" (the scheme without case). A first part up to
// "/" that holds no "=" is the server. nullopt for a text that is not such a
// path.
std::optional<DirectoryPath> ParseDirectoryPath(std::string_view path);

// The name a simple bind sends for `user`: a DN (a text with "="),
// "user@domain" and "DOMAIN\user" as given; a bare name gets "@" + domain
// when a domain is given.
std::string DirectoryBindName(std::string_view user, std::string_view domain);

// "DC=example,DC=test" -> "example.test": the DC parts of a DN in order,
// joined by "."; empty when it has none.
std::string DomainOfNamingContext(std::string_view dn);

}  // namespace qv
