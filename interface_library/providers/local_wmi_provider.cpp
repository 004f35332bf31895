#include "interface_library/providers/local_wmi_provider.h"

#include <vector>

#include "interface_library/providers/local_wmi_classes.h"
#include "interface_library/providers/local_wmi_services.h"
#include "interface_library/wmi/wmi_object_path.h"
#include "interface_library/wmi/wmi_query_enumerator.h"
#include "interface_library/wmi/wql_connection.h"
#include "platform/ascii_chars.h"

namespace qv {

struct LocalWmiProvider::Config {
  std::function<LocalMachineFacts()> readFacts;
  const WmiSchema* schema;
  std::function<std::shared_ptr<ServiceManager>()> services;
};

namespace {

using Config = LocalWmiProvider::Config;
using Objects = std::vector<WmiObject>;

constexpr std::string_view kNamespaces[] = {"root\\cimv2", "root\\default"};

// The methods that would stop the machine or start a program on it.
bool StopsOrStartsSomething(std::string_view className, std::string_view method) {
  if (AsciiEqualsIgnoringCase(className, "Win32_OperatingSystem")) {
    return AsciiEqualsIgnoringCase(method, "Win32Shutdown") || AsciiEqualsIgnoringCase(method, "Win32ShutdownTracker") ||
           AsciiEqualsIgnoringCase(method, "Shutdown") || AsciiEqualsIgnoringCase(method, "Reboot");
  }
  return AsciiEqualsIgnoringCase(className, "Win32_Process") && AsciiEqualsIgnoringCase(method, "Create");
}

class LocalConnection final : public WqlConnection {
 public:
  LocalConnection(std::shared_ptr<const Config> config, std::string namespaceName)
      : config_(std::move(config)), namespaceName_(std::move(namespaceName)) {}

  HResult SetCallSecurity(const WmiIdentity* identity) override {
    if (identity) return Fail(kWbemELocalCredentials, "user credentials cannot be used on a local connection");
    return kWbemSNoError;
  }

  HResult GetObject(std::string_view className, WmiClassDefinition& definition) override {
    const WmiClassDefinition* known = config_->schema->Find(className);
    if (!known) return Fail(kWbemEInvalidClass, "no class " + std::string(className));
    definition = *known;
    return kWbemSNoError;
  }

  HResult ExecMethod(std::string_view objectPath, std::string_view method, const WmiObject* inParameters,
                     WmiObject& outParameters) override {
    MethodTarget target;
    if (const HResult found = ResolveMethod(*config_->schema, objectPath, method, inParameters, target);
        found != kWbemSNoError) {
      return found;
    }
    const WmiObjectPath* path = &target.path;
    const WmiClassDefinition* definition = target.definition;
    const WmiMethodDefinition* signature = target.signature;
    const std::string name = definition->Name() + "." + signature->name;
    if (namespaceName_ == "root\\cimv2" && IsLocalServiceMethod(definition->Name(), signature->name)) {
      std::string detail;
      const HResult hr = RunLocalServiceMethod(*config_->services(), *path, *signature, inParameters, outParameters,
                                               detail);
      return hr < 0 ? Fail(hr, detail) : hr;
    }
    if (StopsOrStartsSomething(definition->Name(), signature->name)) {
      return Fail(kWbemENotSupported,
                  "not supported: " + name + " never runs on the machine the program runs on");
    }
    return Fail(kWbemENotSupported, "not supported: " + name + " does not run on this Linux machine");
  }

 private:
  HResult Open(WqlQuery query, std::unique_ptr<WmiEnumerator>& enumerator) override {
    const WmiClassDefinition* definition = config_->schema->Find(query.ClassName());
    if (!definition) return Fail(kWbemEInvalidClass, "no class " + query.ClassName());
    if (Status checked = query.CheckAgainst(*definition); !checked) return Fail(kWbemEInvalidQuery, checked.Text());
    auto objects = std::make_shared<Objects>();
    if (namespaceName_ == "root\\cimv2" && IsLocalServiceClass(definition->Name())) {
      *objects = LocalServiceObjects(*config_->services(), *definition);
    } else if (const LocalWmiClass* mapped = FindLocalWmiClass(namespaceName_, definition->Name())) {
      *objects = mapped->map(config_->readFacts(), *config_->schema);
    }
    enumerator = std::make_unique<WmiQueryEnumerator>(std::move(objects), std::move(query));
    return kWbemSNoError;
  }

  std::shared_ptr<const Config> config_;
  std::string namespaceName_;
};

}  // namespace

LocalWmiProvider::LocalWmiProvider(LocalWmiProviderOptions options) {
  std::function<LocalMachineFacts()> readFacts = options.readFacts;
  if (!readFacts) readFacts = [] { return ReadLocalMachineFacts(*PosixFileSystem()); };
  std::function<std::shared_ptr<ServiceManager>()> services = options.services;
  if (!services) services = [] { return CreateServiceManager(); };
  config_ = std::make_shared<const Config>(
      Config{std::move(readFacts), options.schema ? options.schema : &WmiSchema::Standard(), std::move(services)});
}

LocalWmiProvider::~LocalWmiProvider() = default;

HResult LocalWmiProvider::ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                                        const std::optional<std::string>&, std::int32_t,
                                        std::unique_ptr<WmiConnection>& connection, std::string& detail) {
  Result<WmiNamespacePath> path = ParseWmiNamespacePath(namespacePath);
  if (!path) {
    detail = path.GetStatus().Text();
    return kWbemEInvalidNamespace;
  }
  if (user && !user->empty()) {
    detail = "user credentials cannot be used on a local connection";
    return kWbemELocalCredentials;
  }
  for (const std::string_view known : kNamespaces) {
    if (AsciiEqualsIgnoringCase(known, path->namespaceName)) {
      connection = std::make_unique<LocalConnection>(config_, std::string(known));
      return kWbemSNoError;
    }
  }
  detail = "this machine has no namespace " + path->namespaceName;
  return kWbemEInvalidNamespace;
}

}  // namespace qv
