// One WMI session: what a QueryWMI call (and, later, an audit run) connects
// through. It initialises COM on its thread and the process's call security,
// creates the locator, keeps the caller's credentials and owns every
// namespace connection it opened, in order, with a log of the
// initialisation notes, the namespace paths and the per-object errors of
// its queries (each connection keeps its own log of its steps).
//
// The three initialisation steps keep their results (-1 until they ran); a
// failing step leaves its error text in the session's log and stops the
// ones after it. Release undoes everything: it releases every connection and
// the locator, undoes each COM initialisation it counted (on the thread that
// made them) and empties the log; the destructor runs it.
//
// A session and its connections are used by one thread, the one that
// created them, whose COM state they change. Credentials are copies: the
// caller's buffers need not outlive the session.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/connectors/interface_boundary.h"
#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/requests/wmi_log.h"
#include "interface_library/requests/wmi_namespace_connection.h"
#include "interface_library/wmi/wmi_provider.h"

namespace qv {

class WmiSession {
 public:
  // `apartmentThreaded`: COM in the apartment-threaded model, else the
  // multi-threaded one; `legacy`: namespaces connect without the
  // maximum-wait flag.
  WmiSession(bool apartmentThreaded, bool legacy);
  ~WmiSession();
  WmiSession(const WmiSession&) = delete;
  WmiSession& operator=(const WmiSession&) = delete;

  // The user ("domain\user" or "user") and password every later connection
  // uses; absent: the caller's own identity.
  void SetCredentials(std::optional<std::string> user, std::optional<std::string> password);

  // InitialiseCom, InitialiseSecurity and CreateLocator, each only after the
  // one before succeeded; true when all three did. An exception in a step is
  // noted as "Critical initialization error!" and answers false.
  bool Initialise();
  // Initialises COM on the calling thread once: a second call answers the
  // first one's outcome. S_FALSE (initialised before) counts too and notes
  // "COM interface already initialized!".
  bool InitialiseCom();
  // Sets the process's call security. Without COM: notes "InitializeSecurity()
  // skipped" and answers whether security was set before. RPC_E_TOO_LATE
  // notes "CoInitializeSecurity has already been called." and succeeds.
  bool InitialiseSecurity();
  // Creates the locator (CreateWmiLocator).
  bool CreateLocator();

  // Opens a connection to `path` (noted in the session's log) with the next
  // connection number and keeps it. With `connect` and a locator it
  // connects, builds the identity and secures the services, each after the
  // one before succeeded. Answers the connection also when a step failed.
  WmiNamespaceConnection& OpenNamespace(std::string_view path, bool connect);
  // The same with another user name (absent: the caller's own identity)
  // and, with a user, the session's password: a probe that names the
  // user's domain itself.
  WmiNamespaceConnection& OpenNamespaceAs(std::string_view path, const std::optional<std::string>& user);

  // Runs a query (`isQuery`) or lists a class's instances on a new
  // connection to `path` and puts each object's text in front of `list`
  // (so the list holds them newest first). Answers the number of objects
  // listed; the failing HRESULT of the connect or of opening the query (an
  // unreachable machine never looks empty); -1 when no connection could be
  // made. An object whose text cannot be made is noted and skipped. A
  // failed connect or query leaves the connection's notes, the provider's
  // reason last, in the session's log.
  int32_t QueryObjects(std::string_view path, std::string_view text, bool isQuery, ResultNode*& list);

  // Releases every connection and the locator, undoes the counted COM
  // initialisations and empties the log; on the thread that made them.
  void Release();

  const WmiLog& Log() const { return log_; }
  WmiLog& Log() { return log_; }
  bool Legacy() const { return legacy_; }
  int32_t ComInitialisations() const { return comInitialisations_; }
  HResult ComResult() const { return comResult_; }
  HResult SecurityResult() const { return securityResult_; }
  HResult LocatorResult() const { return locatorResult_; }
  WmiProvider* Locator() const { return locator_.get(); }
  const std::vector<std::unique_ptr<WmiNamespaceConnection>>& Connections() const { return connections_; }
  const std::optional<std::string>& User() const { return user_; }

 private:
  WmiLog log_;
  bool legacy_;
  bool apartmentThreaded_;
  int32_t comInitialisations_ = 0;
  int nextConnection_ = 1;
  HResult comResult_ = -1;
  HResult securityResult_ = -1;
  HResult locatorResult_ = -1;
  std::shared_ptr<WmiProvider> locator_;
  std::vector<std::unique_ptr<WmiNamespaceConnection>> connections_;
  std::optional<std::string> user_;
  std::optional<std::string> password_;
};

}  // namespace qv
