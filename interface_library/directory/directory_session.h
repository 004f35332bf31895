// DirectorySession: the process's one connection to a directory, behind the
// exports OpenLDAPObject, CloseLDAP, SearchLDAP, GetPerson, SetPerson and
// DialogType.
//
// An open connects to the domain's directory (directory_settings.h: a URI
// configured for the domain, else "ldap://" + domain, else libldap's
// default), binds once and keeps that one connection, bound as that one
// identity, for everything until it is closed: the root entry's naming
// context, the interface the kind binds, searches, person reads and writes.
// Binds (ldap_connection.h): with a user name a simple bind over TLS with
// the certificate checked; a cleartext bind only where LDAP_AllowPlainBind
// allows it. A DN, "user@domain" or "DOMAIN\user" is sent as given, a bare
// name as name@domain. Without a user name the credentials last given for
// that domain in this process are used again (kept in memory only), else
// the bind is anonymous.
//
// A directory without "defaultNamingContext" (or
// "configurationNamingContext" for kind 6), such as OpenLDAP, gives its
// first "namingContexts" value instead.
//
// What each kind binds: 0 and 5 a container, 1 a user, 2 and 4 an object, 3
// and 6 a search; "binding" checks that the entry exists (and, for 1, that
// it is a user). Search rows, cells and the result text follow
// directory_cells.h and the export's contract (docs/directory.md).
//
// The debug log (directory_debug_log.h) is switched by every open and never
// holds a password.
//
// Thread-safety: none. One thread at a time uses the session (the exports'
// contract); the engine's discovery opens LdapConnections of its own instead.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/connectors/interface_boundary.h"
#include "interface_library/directory/directory_debug_log.h"
#include "interface_library/directory/ldap_connection.h"

namespace qv {

class DirectorySession {
 public:
  // The process's session.
  static DirectorySession& Instance();

  DirectorySession() = default;
  ~DirectorySession();
  DirectorySession(const DirectorySession&) = delete;
  DirectorySession& operator=(const DirectorySession&) = delete;

  // OpenLDAPObject: 1 bound; -1 no connection, bind or naming context (or
  // kinds 4 and 5 without a path); -3 a kind outside 0 to 6 (closes); -4 the
  // kind's entry cannot be bound (closes). An open connection is closed
  // first.
  int32_t Open(bool debugLog, char16_t* pathBuffer, int32_t kind, const char16_t* domain, const char16_t* user,
               const char16_t* password);
  // CloseLDAP: releases everything; the directory path stays.
  void Close();
  // SearchLDAP: the row count; 0 when the search cannot start (a refused
  // filter included) or fails before a row; -1 when no search is bound or
  // nothing was found (both close); -2 on an exception inside the search.
  int32_t Search(int32_t kind, const char16_t* filterPart, LDAP_Structure* record);
  // GetPerson: 1 read (also for an object that is no user, unchanged); -1
  // no object bound, no record or no person.
  int32_t GetPerson(LDAP_Structure* record);
  // SetPerson: 0 stored; -1 refused (an object is bound, no container, no
  // record or person, no class or relative name, a class other than user);
  // a failed store as PersonStoreAnswer's negative code.
  int32_t SetPerson(LDAP_Structure* record, const char16_t* className, const char16_t* relativeName);
  // DialogType: -1 while a connection is open, else directory_pickers.h.
  int32_t Dialog(int32_t kind, char16_t* out);

  bool IsOpen() const { return open_; }
  // The DN the kind bound; empty when closed.
  const std::string& BoundDn() const { return boundDn_; }
  // "LDAP://" + the naming context of the last open that derived it.
  const std::string& DirectoryPath() const { return directoryPath_; }
  // The connection while open (null otherwise).
  LdapConnection* Connection() { return connection_.get(); }
  // Forgets every remembered credential (tests; a process's end does the same).
  void ForgetCredentials();

 private:
  enum class Bound { kNone, kContainer, kUser, kObject, kSearch };
  struct Credentials {
    std::string bindName;
    std::string password;
  };
  class Browser;

  int32_t OpenDirectorySession(int32_t kind, char16_t* pathBuffer, const std::string& domain, const std::string& user,
                               const std::string& password);
  int32_t RunSearch(int32_t kind, const char16_t* filterPart, LDAP_Structure& record);
  // The connection to `domain` with the remembered or given credentials.
  Result<std::unique_ptr<LdapConnection>> Connect(const std::string& domain, const std::string& user,
                                                  const std::string& password, bool note);

  DirectoryDebugLog log_;
  std::unique_ptr<LdapConnection> connection_;
  bool open_ = false;
  bool comInitialised_ = false;
  Bound bound_ = Bound::kNone;
  bool objectCreated_ = false;
  std::string boundDn_;
  std::string directoryPath_;
  std::string domain_;
  std::u16string listText_;
  std::map<std::string, Credentials> credentials_;  // by lower-case domain
  std::map<std::string, bool> knownDomains_;
};

}  // namespace qv
