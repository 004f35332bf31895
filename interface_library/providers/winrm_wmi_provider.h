// The WS-Management provider: WMI of real Windows machines over WinRM
// (winrm_transport.h for the wire, winrm_envelope.h and winrm_reply.h for
// the messages).
//
//   ConnectServer       a transport for the host and login (shared by every
//                       connection of this provider to the same host and
//                       login, so the NTLM connection stays open), then an
//                       Enumerate of the namespace's __NAMESPACE instances:
//                       it proves the host reachable (kRpcEServerUnavailable),
//                       the login good (kEAccessDenied) and the namespace
//                       there (kWbemEInvalidNamespace); a namespace checked
//                       once is not checked again.
//   ExecQuery           Enumerate of "<namespace>/*" with the WQL filter,
//   CreateInstanceEnum  OptimizeEnumeration and MaxElements, then Pull as
//                       the enumerator is read, and Release when it is
//                       destroyed before the end
//   GetObject           the schema's definition of the class
//   GetInstance         Get of the instance of an object path
//   ExecMethod          Invoke of the class's method with a <method>_INPUT
//                       body in the signature's order, the instance
//                       addressed by a SelectorSet of the path's keys (none
//                       for a static method); the <method>_OUTPUT becomes
//                       the "__PARAMETERS" out-parameters
//
// Without a user and password a connection answers kEAccessDenied (only
// NTLM and Basic logins exist). Every wait is bounded by the transport's
// time-outs, so a host that stops answering costs one receive time-out and
// answers kRpcEServerUnavailable, never a hung worker.
//
// Threads: ConnectServer from any thread; connections and enumerators are
// used by one thread at a time and share their transport, which locks.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "interface_library/providers/winrm_transport.h"
#include "interface_library/wmi/wmi_provider.h"
#include "interface_library/wmi/wmi_schema.h"

namespace qv {

struct WinrmProviderOptions {
  // Hosts with values of their own, by lower-case name.
  std::map<std::string, WinrmTarget, std::less<>> hosts;
  // The values of any other host (its name filled in at connect).
  WinrmTarget defaults;
  // Items asked for per Enumerate and Pull.
  int pageSize = 1000;
  const WmiSchema* schema = nullptr;  // null: the standard schema
};

class WinrmConnection;

class WinrmWmiProvider final : public WmiProvider {
 public:
  explicit WinrmWmiProvider(WinrmProviderOptions options);
  ~WinrmWmiProvider() override;

  // Whether the host has values of its own.
  bool IsConfigured(std::string_view host) const;

  HResult ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                        const std::optional<std::string>& password, std::int32_t flags,
                        std::unique_ptr<WmiConnection>& connection, std::string& detail) override;

  // The time the transports spent sealing and unsealing (for the bench).
  std::chrono::nanoseconds SealingTime() const;

 private:
  struct Pooled {
    std::shared_ptr<WinrmTransport> transport;
    std::string user;
    std::string password;
    std::vector<std::string> checkedNamespaces;
  };

  WinrmProviderOptions options_;
  mutable std::mutex lock_;
  std::vector<Pooled> pool_;
};

// The provider's connections, for callers that need the instance Get.
class WinrmConnection : public WmiConnection {
 public:
  virtual HResult GetInstance(std::string_view objectPath, WmiObject& instance) = 0;
};

}  // namespace qv
