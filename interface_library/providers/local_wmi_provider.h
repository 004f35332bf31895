// The local provider: WMI for the Linux machine the program runs on
// (hosts ".", empty, this machine's names and loopback addresses, chosen by
// the locator). It has the namespaces root\cimv2 and root\default; the
// classes of local_wmi_classes.h are made from the machine's facts, read
// afresh for each query of a mapped class; any other class of the schema
// enumerates empty (the machine has nothing to map onto it, and no data is
// invented); a class the schema does not declare is kWbemEInvalidClass.
//
// As WMI does, it refuses credentials on a local connection: a user given
// to ConnectServer (or an identity to SetCallSecurity) answers
// kWbemELocalCredentials. The only methods it runs are the service methods
// of local_wmi_services.h (Create, Delete, StartService, StopService of
// Win32_BaseService and Win32_Service), over the service manager; it never
// shuts down its machine (Win32_OperatingSystem's Win32Shutdown, Shutdown,
// Reboot) nor starts a process on it (Win32_Process.Create), whatever the
// caller's access text; every other call whose signature fits answers
// kWbemENotSupported. Win32_Service and Win32_BaseService list the service
// manager's services.
//
// Threads: the provider serves any number of threads at once; a connection
// and its enumerators are used by one thread at a time and may outlive the
// provider.
#pragma once

#include <functional>
#include <memory>

#include "interface_library/providers/local_machine_facts.h"
#include "platform/service_manager.h"
#include "interface_library/wmi/wmi_provider.h"
#include "interface_library/wmi/wmi_schema.h"

namespace qv {

struct LocalWmiProviderOptions {
  // What the machine's facts are read from; empty: this machine
  // (ReadLocalMachineFacts on the real file system). Called from any thread.
  std::function<LocalMachineFacts()> readFacts;
  const WmiSchema* schema = nullptr;  // null: the standard schema
  // The service manager of the service classes and methods; empty:
  // CreateServiceManager at each use. Called from any thread.
  std::function<std::shared_ptr<ServiceManager>()> services;
};

class LocalWmiProvider final : public WmiProvider {
 public:
  explicit LocalWmiProvider(LocalWmiProviderOptions options = {});
  ~LocalWmiProvider() override;

  HResult ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                        const std::optional<std::string>& password, std::int32_t flags,
                        std::unique_ptr<WmiConnection>& connection, std::string& detail) override;

  struct Config;

 private:
  std::shared_ptr<const Config> config_;
};

}  // namespace qv
