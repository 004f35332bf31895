// The recorded provider: WMI machines kept as files, for tests and
// demonstrations. Under the recorded-machines folder each machine is a
// folder named by its host in lower case, each namespace a folder path of
// its parts in lower case, and each class a file of object texts named by
// the class (any case) with ".mof":
//
//   <folder>/pc1/machine.conf                         optional (recorded_machine_file.h)
//   <folder>/pc1/root/cimv2/Win32_Service.mof         instances, in enumeration order
//   <folder>/pc1/root/cimv2/method-answers.mof        optional (recorded_method_answers.h)
//   <folder>/pc1/root/default/method-answers.mof
//
// Connecting: a host without a folder answers kRpcEServerUnavailable; a
// machine file that names a login refuses any other (kWbemEAccessDenied);
// a namespace without a folder answers kWbemEInvalidNamespace.
// Queries parse their WQL once and evaluate it over the class's file
// (a class enumeration is SELECT *); each instance of a class file must be
// of that class (instances of derived classes live in their own files). A
// class the schema declares but the machine has no file for enumerates
// empty (the machine has no instance of it, as WMI answers such a class); a
// class neither knows is kWbemEInvalidClass. With a row delay each row
// handed out waits that long first, on the provider's clock.
// Methods never run: each call whose class, method and in-parameters fit the
// schema's signature is written to the calls log (wmi_calls_log.h) and
// answered from the namespace's answer file, else kWbemENotSupported.
// GetObject answers the schema's definition, or for a class only the
// machine has, the properties of its first instance.
//
// The files are untrusted: a damaged file answers kWbemEFailed with its
// detail (file and line) and never a crash; reads keep the object-text
// reader's caps. Files are read on every call, so an edited fixture is seen
// at once, and nothing is cached between calls.
//
// Threads: the provider serves any number of threads at once; connections
// and enumerators are used by one thread at a time and share the provider's
// immutable configuration (either may outlive the provider).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interface_library/wmi/wmi_provider.h"
#include "interface_library/wmi/wmi_schema.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace qv {

struct RecordedWmiProviderOptions {
  std::string machinesFolder;
  std::string callsLogPath;
  std::shared_ptr<FileSystem> fileSystem;  // null: the real one
  std::shared_ptr<Clock> clock;            // null: the system clock
  const WmiSchema* schema = nullptr;       // null: the standard schema
};

class RecordedWmiProvider final : public WmiProvider {
 public:
  explicit RecordedWmiProvider(RecordedWmiProviderOptions options);
  ~RecordedWmiProvider() override;

  // The folder name of a host: the host in lower case, when it is a name a
  // folder may have (letters, digits, ".", "-", "_" and ":", beginning with
  // a letter or digit, at most 253 bytes); nullopt for anything else, so a
  // host never reaches outside the recorded-machines folder.
  static std::optional<std::string> MachineFolderName(std::string_view host);
  // Whether the host has a machine folder.
  bool HasMachine(std::string_view host) const;

  HResult ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                        const std::optional<std::string>& password, std::int32_t flags,
                        std::unique_ptr<WmiConnection>& connection, std::string& detail) override;

  struct Config;

 private:
  std::shared_ptr<const Config> config_;
};

}  // namespace qv
