// LdapConnection: one bound connection to an LDAP directory over OpenLDAP's
// libldap, and what the directory exports and the engine's discovery need of
// it: the root entry's attributes, one entry by its name, a paged subtree
// search, adding an entry, and the attribute syntaxes of the server's schema.
//
// Opening connects to a URI (empty: libldap's default from ldap.conf) with
// protocol 3, a network and an operation time-out and no referral chasing,
// then binds:
// - with a user name: a simple bind that is sent only over TLS (ldaps://, or
//   StartTLS on ldap://) with the server's certificate checked against the
//   options' CA file, else the system's store. When TLS cannot be had, the
//   bind is refused unless `allowPlainBind` is set; the password is then
//   sent in clear;
// - without one: an anonymous bind (StartTLS is still tried when
//   `allowPlainBind` is off and the server offers it; its failure does not
//   stop an anonymous bind, which sends no secret).
// The password is not kept after the bind.
//
// Failures answer a Status whose detail names the step and whose reason is
// libldap's text; LastResultCode() keeps the LDAP result code of the last
// operation (0 success, positive a server's answer, negative libldap's own).
//
// Thread-safety: one thread uses an object at a time; separate objects may be
// used on separate threads at once (each holds its own libldap handle and TLS
// context).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/status.h"

struct ldap;

namespace qv {

struct LdapConnectOptions {
  std::string uri;     // "ldap://host[:port]" or "ldaps://..."; empty: libldap's default
  std::string caFile;  // the CA certificates to check the server with; empty: the system's store
  bool allowPlainBind = false;
  int networkTimeoutSeconds = 10;
  int operationTimeoutSeconds = 60;
};

// One attribute of an entry with its values (binary-safe), named as the
// server names it.
struct LdapAttribute {
  std::string name;
  std::vector<std::string> values;
};

struct LdapEntry {
  std::string dn;
  std::vector<LdapAttribute> attributes;

  // The values of `name` (compared without case), null when the entry lacks it.
  const std::vector<std::string>* Find(std::string_view name) const;
};

// One attribute of an entry to add.
struct LdapNewAttribute {
  std::string name;
  std::vector<std::string> values;
};

class LdapConnection {
 public:
  ~LdapConnection();
  LdapConnection(const LdapConnection&) = delete;
  LdapConnection& operator=(const LdapConnection&) = delete;

  // Connects and binds; `bindName` empty binds anonymously.
  static Result<std::unique_ptr<LdapConnection>> Open(const LdapConnectOptions& options, const std::string& bindName,
                                                      const std::string& password);

  // The values of one attribute of the root entry (a base search of "").
  Result<std::vector<std::string>> ReadRootAttribute(const std::string& name);

  // The entry named `dn` with the attributes `attributes` (empty: all user
  // attributes); kNotFound when there is none.
  Result<LdapEntry> ReadEntry(const std::string& dn, const std::vector<std::string>& attributes);

  // Runs a subtree search below `base` with the paged-results control
  // (`pageSize` entries a page), so that every matching entry arrives, past
  // the server's size limit. `onEntry` sees each entry in the server's order
  // and may answer false to stop. A failure after some entries were seen
  // answers the failure; the entries seen stay delivered. An empty filter
  // matches every entry.
  Status Search(const std::string& base, const std::string& filter, const std::vector<std::string>& attributes,
                const std::function<bool(const LdapEntry&)>& onEntry, int pageSize = 500);

  // Adds an entry; the LDAP result code (0 added).
  int Add(const std::string& dn, const std::vector<LdapNewAttribute>& attributes);

  // The attribute syntaxes of the server's schema: lower-case attribute name
  // (every name of a type) to its syntax's OID, a type's syntax inherited
  // from its superior where it names none. Read once, then kept.
  Result<const std::unordered_map<std::string, std::string>*> AttributeSyntaxes();

  // Whether the connection runs over TLS (ldaps:// or StartTLS).
  bool Encrypted() const { return encrypted_; }
  // The name the connection is bound as; empty for an anonymous bind.
  const std::string& BoundName() const { return boundName_; }
  const std::string& Uri() const { return uri_; }
  int LastResultCode() const { return lastResult_; }

 private:
  LdapConnection() = default;
  Status Fail(int code, const std::string& what);

  struct ldap* ld_ = nullptr;
  std::string uri_;
  std::string boundName_;
  bool encrypted_ = false;
  int lastResult_ = 0;
  bool schemaRead_ = false;
  std::unordered_map<std::string, std::string> syntaxes_;
};

}  // namespace qv
