#include "interface_library/providers/recorded_wmi_provider.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "interface_library/providers/recorded_machine_file.h"
#include "interface_library/providers/recorded_method_answers.h"
#include "interface_library/wmi/wmi_calls_log.h"
#include "interface_library/wmi/wmi_object_path.h"
#include "interface_library/wmi/wmi_object_text_reader.h"
#include "interface_library/wmi/wmi_query_enumerator.h"
#include "interface_library/wmi/wql_connection.h"
#include "platform/ascii_chars.h"

namespace qv {

struct RecordedWmiProvider::Config {
  std::filesystem::path machinesFolder;
  std::shared_ptr<FileSystem> fileSystem;
  std::shared_ptr<Clock> clock;
  const WmiSchema* schema;
  WmiCallsLog callsLog;
};

namespace {

using Config = RecordedWmiProvider::Config;
using Objects = std::vector<WmiObject>;

bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

// Hands out the rows of a query, waiting the machine's row delay before each.
class DelayedEnumerator final : public WmiEnumerator {
 public:
  DelayedEnumerator(std::shared_ptr<const Objects> objects, WqlQuery query, std::shared_ptr<Clock> clock,
                    std::chrono::milliseconds delay)
      : inner_(std::move(objects), std::move(query)), clock_(std::move(clock)), delay_(delay) {}

  HResult Next(WmiObject& object) override {
    WmiObject row;
    const HResult answer = inner_.Next(row);
    if (answer != kWbemSNoError) return answer;
    clock_->SleepFor(delay_);
    object = std::move(row);
    return kWbemSNoError;
  }

 private:
  WmiQueryEnumerator inner_;
  std::shared_ptr<Clock> clock_;
  std::chrono::milliseconds delay_;
};

class RecordedConnection final : public WqlConnection {
 public:
  RecordedConnection(std::shared_ptr<const Config> config, std::string host, std::string namespaceName,
                     std::filesystem::path namespaceFolder, std::chrono::milliseconds rowDelay)
      : config_(std::move(config)),
        host_(std::move(host)),
        namespaceName_(std::move(namespaceName)),
        namespaceFolder_(std::move(namespaceFolder)),
        rowDelay_(rowDelay) {}

  // The login was checked at connect; the identity the calls run under does
  // not change what a recorded machine answers.
  HResult SetCallSecurity(const WmiIdentity*) override { return kWbemSNoError; }

  HResult GetObject(std::string_view className, WmiClassDefinition& definition) override {
    if (const WmiClassDefinition* known = config_->schema->Find(className)) {
      definition = *known;
      return kWbemSNoError;
    }
    std::optional<std::string> path;
    if (const HResult found = FindClassFile(className, path); found != kWbemSNoError) return found;
    if (!path) return Fail(kWbemEInvalidClass, "no class " + std::string(className) + " on " + host_);
    std::shared_ptr<const Objects> objects;
    if (const HResult read = ReadClassFile(*path, className, objects); read != kWbemSNoError) return read;
    // A class only the machine knows: the properties of its first instance.
    std::vector<WmiPropertyDefinition> properties;
    if (!objects->empty()) {
      for (const WmiProperty& property : objects->front().Properties()) {
        properties.push_back(WmiPropertyDefinition{property.name, property.type, property.isArray, false});
      }
    }
    const std::string name = objects->empty() ? std::string(className) : objects->front().ClassName();
    definition = WmiClassDefinition(name, "", std::move(properties), {});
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
    const WmiCallRecord call{config_->clock->Now(), host_, namespaceName_, objectPath, signature->name, inParameters};
    if (Status logged = config_->callsLog.Append(call); !logged) {
      return Fail(kWbemEFailed, "the call could not be written down: " + logged.Text());
    }
    Result<RecordedMethodAnswers> answers =
        RecordedMethodAnswers::Read(*config_->fileSystem, namespaceFolder_.string(), *config_->schema);
    if (!answers) return Fail(kWbemEFailed, answers.GetStatus().Text());
    const RecordedMethodAnswer* answer = answers->Find(path->className, signature->name, inParameters, *config_->schema);
    if (!answer) {
      return Fail(kWbemENotSupported, "not supported: " + host_ + " has no answer to " + definition->Name() + "." +
                                          signature->name + " with these parameters");
    }
    outParameters = answer->outParameters;
    return kWbemSNoError;
  }

 private:
  // The class's file in the namespace folder (the name's case folded), or
  // none; two files of one class are damage.
  HResult FindClassFile(std::string_view className, std::optional<std::string>& path) {
    const std::string wanted = Lower(className) + ".mof";
    std::error_code error;
    for (std::filesystem::directory_iterator entry(namespaceFolder_, error), end; !error && entry != end;
         entry.increment(error)) {
      if (Lower(entry->path().filename().string()) != wanted) continue;
      if (path) return Fail(kWbemEFailed, "two files hold class " + std::string(className) + " in " + namespaceFolder_.string());
      path = entry->path().string();
    }
    if (error) return Fail(kWbemEFailed, "cannot list " + namespaceFolder_.string() + ": " + error.message());
    return kWbemSNoError;
  }

  HResult ReadClassFile(const std::string& path, std::string_view className, std::shared_ptr<const Objects>& objects) {
    Result<Objects> read = ReadWmiObjectFile(*config_->fileSystem, path, *config_->schema);
    if (!read) return Fail(kWbemEFailed, read.GetStatus().Text());
    for (const WmiObject& object : *read) {
      if (!AsciiEqualsIgnoringCase(object.ClassName(), className)) {
        return Fail(kWbemEFailed, path + " holds an instance of " + object.ClassName() + ", not of " +
                                      std::string(className));
      }
    }
    objects = std::make_shared<const Objects>(std::move(*read));
    return kWbemSNoError;
  }

  // The schema's classes derived from `className` (at any depth), in the
  // schema's order.
  std::vector<std::string> DerivedClasses(std::string_view className) const {
    std::vector<std::string> derived;
    for (const WmiClassDefinition& candidate : config_->schema->Classes()) {
      for (const WmiClassDefinition* up = config_->schema->Find(candidate.Superclass()); up != nullptr;
           up = up->Superclass().empty() ? nullptr : config_->schema->Find(up->Superclass())) {
        if (AsciiEqualsIgnoringCase(up->Name(), className)) {
          derived.push_back(candidate.Name());
          break;
        }
      }
    }
    return derived;
  }

  // A query answers the instances of its class and, as WMI does, those of
  // every class derived from it: the class's own file first, then the
  // derived classes' files in the schema's order.
  HResult Open(WqlQuery query, std::unique_ptr<WmiEnumerator>& enumerator) override {
    const WmiClassDefinition* definition = config_->schema->Find(query.ClassName());
    std::optional<std::string> path;
    if (const HResult found = FindClassFile(query.ClassName(), path); found != kWbemSNoError) return found;
    if (!path && !definition) return Fail(kWbemEInvalidClass, "no class " + query.ClassName() + " on " + host_);
    if (definition) {
      if (Status checked = query.CheckAgainst(*definition); !checked) return Fail(kWbemEInvalidQuery, checked.Text());
    }
    std::shared_ptr<const Objects> objects = std::make_shared<const Objects>();
    if (path) {
      if (const HResult read = ReadClassFile(*path, query.ClassName(), objects); read != kWbemSNoError) return read;
    }
    if (definition) {
      Objects all;
      for (const std::string& derived : DerivedClasses(definition->Name())) {
        std::optional<std::string> derivedPath;
        if (const HResult found = FindClassFile(derived, derivedPath); found != kWbemSNoError) return found;
        if (!derivedPath) continue;
        std::shared_ptr<const Objects> more;
        if (const HResult read = ReadClassFile(*derivedPath, derived, more); read != kWbemSNoError) return read;
        if (all.empty()) all = *objects;
        all.insert(all.end(), more->begin(), more->end());
      }
      if (!all.empty()) objects = std::make_shared<const Objects>(std::move(all));
    }
    if (rowDelay_.count() > 0) {
      enumerator = std::make_unique<DelayedEnumerator>(std::move(objects), std::move(query), config_->clock, rowDelay_);
    } else {
      enumerator = std::make_unique<WmiQueryEnumerator>(std::move(objects), std::move(query));
    }
    return kWbemSNoError;
  }

  std::shared_ptr<const Config> config_;
  std::string host_;
  std::string namespaceName_;
  std::filesystem::path namespaceFolder_;
  std::chrono::milliseconds rowDelay_;
};

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || c == ':';
}

}  // namespace

RecordedWmiProvider::RecordedWmiProvider(RecordedWmiProviderOptions options) {
  std::shared_ptr<FileSystem> fileSystem = options.fileSystem ? options.fileSystem : PosixFileSystem();
  std::shared_ptr<Clock> clock = options.clock ? options.clock : std::shared_ptr<Clock>(&SystemClock(), [](Clock*) {});
  const WmiSchema* schema = options.schema ? options.schema : &WmiSchema::Standard();
  config_ = std::make_shared<const Config>(Config{std::filesystem::path(options.machinesFolder), fileSystem,
                                                  std::move(clock), schema,
                                                  WmiCallsLog(std::move(options.callsLogPath), fileSystem)});
}

RecordedWmiProvider::~RecordedWmiProvider() = default;

std::optional<std::string> RecordedWmiProvider::MachineFolderName(std::string_view host) {
  if (host.empty() || host.size() > 253) return std::nullopt;
  const char first = host.front();
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9'))) {
    return std::nullopt;
  }
  for (const char c : host) {
    if (!IsHostChar(c)) return std::nullopt;
  }
  return Lower(host);
}

bool RecordedWmiProvider::HasMachine(std::string_view host) const {
  const std::optional<std::string> name = MachineFolderName(host);
  return name && IsFolder(config_->machinesFolder / *name);
}

HResult RecordedWmiProvider::ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                                           const std::optional<std::string>& password, std::int32_t,
                                           std::unique_ptr<WmiConnection>& connection, std::string& detail) {
  Result<WmiNamespacePath> path = ParseWmiNamespacePath(namespacePath);
  if (!path) {
    detail = path.GetStatus().Text();
    return kWbemEInvalidNamespace;
  }
  const std::optional<std::string> name = MachineFolderName(path->host);
  const std::filesystem::path machineFolder = config_->machinesFolder / name.value_or("");
  if (!name || !IsFolder(machineFolder)) {
    detail = "no recorded machine \"" + path->host.substr(0, 253) + "\" in " + config_->machinesFolder.string();
    return kRpcEServerUnavailable;
  }
  Result<RecordedMachineFile> machine = ReadRecordedMachineFile(*config_->fileSystem, machineFolder.string());
  if (!machine) {
    detail = machine.GetStatus().Text();
    return kWbemEFailed;
  }
  if (machine->login) {
    const bool accepted = user && AsciiEqualsIgnoringCase(*user, machine->login->user) &&
                          password.value_or("") == machine->login->password;
    if (!accepted) {
      detail = user ? "the login of " + *user + " is refused by " + *name : *name + " refuses a connection without a login";
      return kWbemEAccessDenied;
    }
  }
  std::filesystem::path namespaceFolder = machineFolder;
  size_t start = 0;
  const std::string lower = Lower(path->namespaceName);
  while (start <= lower.size()) {
    const size_t stop = std::min(lower.find('\\', start), lower.size());
    namespaceFolder /= lower.substr(start, stop - start);
    start = stop + 1;
  }
  if (!IsFolder(namespaceFolder)) {
    detail = *name + " has no namespace " + path->namespaceName;
    return kWbemEInvalidNamespace;
  }
  connection = std::make_unique<RecordedConnection>(config_, *name, path->namespaceName, std::move(namespaceFolder),
                                                    machine->rowDelay);
  return kWbemSNoError;
}

}  // namespace qv
