// One connected namespace of one machine, as a WmiSession opens it for a
// query or an audit: the connection through the locator (ConnectServer),
// the call-security identity it is secured with, its open enumeration and
// the object the enumeration stands on, with a log of every step.
//
// Each step keeps its result (-1 until it ran: connecting, securing the
// services, opening the query, securing the enumerator) and leaves the error
// text of a failure in the connection's log, followed by the provider's
// detail of it when there is one. A failed connect leaves the connection
// without services: a query on it answers 0x80070057 after "Not connected!".
// A failed identity or security step leaves it connected without its call
// security (calls then run under the caller's own identity).
//
// The connection owns its services, enumerator, current object and identity
// (the password included) and releases them in ReleaseServices and Release
// (its destructor runs Release). It is used by one thread at a time: the
// thread of its session.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/requests/wmi_log.h"
#include "interface_library/wmi/wmi_object.h"
#include "interface_library/wmi/wmi_provider.h"

namespace qv {

class WmiNamespaceConnection {
 public:
  // `path` is the namespace path ("\\host\root\cimv2"); `legacy` connects
  // without the maximum-wait flag.
  WmiNamespaceConnection(int number, std::string path, bool legacy);
  ~WmiNamespaceConnection();
  WmiNamespaceConnection(const WmiNamespaceConnection&) = delete;
  WmiNamespaceConnection& operator=(const WmiNamespaceConnection&) = delete;

  // Connects the path through `locator` as `user` (unchanged, "domain\user"
  // or "user"; absent: the caller's own identity) with `password`. Notes
  // "W2K-" (flags 0) or "XP+" (the maximum-wait flag) first. True when the
  // provider answered no failure.
  bool Connect(WmiProvider& locator, const std::optional<std::string>& user,
               const std::optional<std::string>& password);
  // Builds the call-security identity: the user name split at its first
  // backslash into domain and user (no backslash: an empty domain), and the
  // password. Notes "Setting security". Answers whether the user is absent,
  // without building anything, when an identity exists already or the user
  // or the password is absent.
  bool SetIdentity(const std::optional<std::string>& user, const std::optional<std::string>& password);
  // Sets the call security of the services (the identity, or none): false
  // without services or when the provider refuses; notes "Connection ready"
  // on success.
  bool SecureServices();
  // The same for the open enumeration (which runs under its connection's
  // security); notes "Enum NULL" and fails without one. True only for 0.
  bool SecureEnumerator();

  // Opens a WQL query, or the instances of a class when `classEnumeration`
  // is set, forward-only and answering at once. Answers the HRESULT: 0 with
  // an enumeration open; 0x80070057 after "Not connected!" or "Query empty!".
  // An enumeration still open is closed first ("Enum already open...
  // Closing!").
  HResult OpenQuery(std::string_view text, bool classEnumeration);
  // Moves to the next object of the enumeration: true while one is current.
  // At the end, or on a failure (noted), the enumeration is released.
  bool NextObject();
  // The object NextObject stands on; null when none.
  const WmiObject* CurrentObject() const { return current_ ? &*current_ : nullptr; }
  // Releases the enumeration and its current object.
  void CloseQuery();
  // Releases the current object, the enumeration, the services and the
  // identity, and sets the four results back to -1.
  void ReleaseServices();
  // ReleaseServices, then the path and the log.
  void Release();

  int Number() const { return number_; }
  const std::string& Path() const { return path_; }
  bool Legacy() const { return legacy_; }
  const WmiLog& Log() const { return log_; }
  WmiLog& Log() { return log_; }
  // The services of the connected namespace; null when not connected.
  WmiConnection* Services() const { return services_.get(); }
  const std::optional<WmiIdentity>& Identity() const { return identity_; }

  HResult ConnectResult() const { return connectResult_; }
  HResult ServicesSecurityResult() const { return servicesSecurityResult_; }
  HResult QueryResult() const { return queryResult_; }
  HResult EnumeratorSecurityResult() const { return enumeratorSecurityResult_; }

 private:
  // Notes the error text of `hr` and the provider's detail when there is one.
  void NoteFailure(HResult hr, const std::string& detail);

  WmiLog log_;
  int number_;
  std::string path_;
  bool legacy_;
  std::unique_ptr<WmiConnection> services_;
  std::unique_ptr<WmiEnumerator> enumerator_;
  std::optional<WmiObject> current_;
  std::optional<WmiIdentity> identity_;
  HResult servicesSecurityResult_ = -1;
  HResult enumeratorSecurityResult_ = -1;
  HResult queryResult_ = -1;
  HResult connectResult_ = -1;
};

}  // namespace qv
