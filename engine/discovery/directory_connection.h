// The engine's own connection to a domain's directory, for the directory
// synchronisation and the discovery threads: each caller opens its own
// LdapConnection (its own libldap handle and TLS context), so several may run
// at once on different threads, and none touches the interface library's
// one DirectorySession.
//
// The address, CA file, plain-bind permission and time-out come from the
// "\Interface" settings of the domain (directory_settings.h), the bind name
// from DirectoryBindName; the search base is the root entry's
// "defaultNamingContext", else its first "namingContexts".
//
// Safe from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface_library/directory/ldap_connection.h"
#include "platform/status.h"

namespace qv {

struct DomainDirectory {
  std::unique_ptr<LdapConnection> connection;
  std::string base;  // the naming context searches start at
};

Result<DomainDirectory> ConnectDomainDirectory(const std::string& domain, const std::string& user,
                                               const std::string& password);

// Runs a search and forms the rows as the directory exports' search does:
// "[" + cell 1 + "|" + cell 2 ... + "]" for each entry, cells by the
// attribute's type (directory_cells.h), an attribute the entry lacks an
// empty cell. Answers the row count, or the failure.
Result<int32_t> SearchDirectoryRows(LdapConnection& connection, const std::string& base, const std::string& filter,
                                    const std::vector<std::string>& attributes, std::u16string& rows);

}  // namespace qv
