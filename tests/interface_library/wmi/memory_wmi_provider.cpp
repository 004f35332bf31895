#include "tests/interface_library/wmi/memory_wmi_provider.h"

#include <map>

#include "common/base/text_tools.h"
#include "interface_library/wmi/wmi_object_path.h"
#include "interface_library/wmi/wmi_query_enumerator.h"
#include "interface_library/wmi/wql_connection.h"

namespace qv::test {

using Objects = std::vector<WmiObject>;

struct MemoryWmiProvider::State {
  explicit State(const WmiSchema& s) : schema(s) {}

  const WmiSchema& schema;
  mutable std::mutex mutex;
  // Namespace, then class (both lower-cased), then the instances listed
  // under the class; a list is replaced, never changed, once handed out.
  std::map<std::string, std::map<std::string, std::shared_ptr<const Objects>>> namespaces;
  std::map<std::string, WmiObject> answers;  // "class.method", lower-cased
  bool unreachable = false;
  std::optional<std::pair<std::string, std::string>> onlyLogin;
  std::optional<std::pair<size_t, HResult>> failAt;
  std::vector<Call> calls;
  std::vector<std::optional<WmiIdentity>> identities;
  int liveEnumerators = 0;
};

namespace {

using State = MemoryWmiProvider::State;

std::string Lower(std::string_view text) { return TextTools::ToLowerAscii(text); }

class MemoryEnumerator : public WmiEnumerator {
 public:
  MemoryEnumerator(std::shared_ptr<State> state, std::shared_ptr<const Objects> objects, WqlQuery query)
      : state_(std::move(state)), inner_(std::move(objects), std::move(query)) {
    std::lock_guard lock(state_->mutex);
    ++state_->liveEnumerators;
    failAt_ = state_->failAt;
  }
  ~MemoryEnumerator() override {
    std::lock_guard lock(state_->mutex);
    --state_->liveEnumerators;
  }

  HResult Next(WmiObject& object) override {
    if (failed_) return failed_;
    if (failAt_ && row_ == failAt_->first) {
      failed_ = failAt_->second;
      return Fail(failed_, "row " + std::to_string(row_) + " failed as the test asked");
    }
    const HResult answer = inner_.Next(object);
    if (answer == kWbemSNoError) ++row_;
    return answer;
  }

 private:
  std::shared_ptr<State> state_;
  WmiQueryEnumerator inner_;
  std::optional<std::pair<size_t, HResult>> failAt_;
  size_t row_ = 0;
  HResult failed_ = 0;
};

class MemoryConnection : public WqlConnection {
 public:
  MemoryConnection(std::shared_ptr<State> state, std::string namespaceKey)
      : state_(std::move(state)), namespaceKey_(std::move(namespaceKey)) {}

  HResult SetCallSecurity(const WmiIdentity* identity) override {
    std::lock_guard lock(state_->mutex);
    state_->identities.push_back(identity ? std::optional<WmiIdentity>(*identity) : std::nullopt);
    return kWbemSNoError;
  }

  HResult GetObject(std::string_view className, WmiClassDefinition& definition) override {
    const WmiClassDefinition* found = state_->schema.Find(className);
    if (!found) return Fail(kWbemENotFound, "no class " + std::string(className));
    definition = *found;
    return kWbemSNoError;
  }

  HResult ExecMethod(std::string_view objectPath, std::string_view method, const WmiObject* inParameters,
                     WmiObject& outParameters) override {
    Result<WmiObjectPath> path = ParseWmiObjectPath(objectPath);
    if (!path) return Fail(kWbemEInvalidObjectPath, path.GetStatus().Text());
    const WmiClassDefinition* definition = state_->schema.Find(path->className);
    if (!definition) return Fail(kWbemEInvalidClass, "no class " + path->className);
    const WmiMethodDefinition* signature = definition->FindMethod(method);
    if (!signature) return Fail(kWbemEInvalidMethod, "class " + definition->Name() + " has no method " + std::string(method));
    if (signature->CheckInParameters(inParameters) != kWbemSNoError) {
      return Fail(kWbemEInvalidMethodParameters, "the in-parameters do not fit " + signature->name);
    }
    std::lock_guard lock(state_->mutex);
    state_->calls.push_back(MemoryWmiProvider::Call{std::string(objectPath), definition->Name(), signature->name,
                                                    inParameters ? std::optional<WmiObject>(*inParameters) : std::nullopt});
    const auto answer = state_->answers.find(Lower(definition->Name()) + "." + Lower(signature->name));
    if (answer == state_->answers.end()) return Fail(kWbemENotSupported, signature->name + " is not supported");
    outParameters = answer->second;
    return kWbemSNoError;
  }

 private:
  HResult Open(WqlQuery query, std::unique_ptr<WmiEnumerator>& enumerator) override {
    std::shared_ptr<const Objects> objects;
    {
      std::lock_guard lock(state_->mutex);
      const auto& classes = state_->namespaces[namespaceKey_];
      const auto found = classes.find(Lower(query.ClassName()));
      if (found != classes.end()) objects = found->second;
    }
    const WmiClassDefinition* definition = state_->schema.Find(query.ClassName());
    if (!objects && !definition) return Fail(kWbemEInvalidClass, "no class " + query.ClassName());
    if (definition) {
      if (Status status = query.CheckAgainst(*definition); !status) return Fail(kWbemEInvalidQuery, status.Text());
    }
    if (!objects) objects = std::make_shared<const Objects>();
    enumerator = std::make_unique<MemoryEnumerator>(state_, std::move(objects), std::move(query));
    return kWbemSNoError;
  }

  std::shared_ptr<State> state_;
  std::string namespaceKey_;
};

}  // namespace

MemoryWmiProvider::MemoryWmiProvider(const WmiSchema& schema) : state_(std::make_shared<State>(schema)) {}

MemoryWmiProvider::~MemoryWmiProvider() = default;

void MemoryWmiProvider::AddInstance(std::string_view namespaceName, WmiObject object, std::string_view listedClass) {
  std::lock_guard lock(state_->mutex);
  auto& list = state_->namespaces[Lower(namespaceName)][Lower(listedClass.empty() ? object.ClassName() : listedClass)];
  auto copy = list ? std::make_shared<Objects>(*list) : std::make_shared<Objects>();
  copy->push_back(std::move(object));
  list = std::move(copy);
}

void MemoryWmiProvider::AddNamespace(std::string_view namespaceName) {
  std::lock_guard lock(state_->mutex);
  state_->namespaces[Lower(namespaceName)];
}

void MemoryWmiProvider::SetMethodAnswer(std::string_view className, std::string_view method, WmiObject outParameters) {
  std::lock_guard lock(state_->mutex);
  state_->answers[Lower(className) + "." + Lower(method)] = std::move(outParameters);
}

void MemoryWmiProvider::SetUnreachable(bool unreachable) {
  std::lock_guard lock(state_->mutex);
  state_->unreachable = unreachable;
}

void MemoryWmiProvider::SetOnlyLogin(std::string user, std::string password) {
  std::lock_guard lock(state_->mutex);
  state_->onlyLogin = std::make_pair(std::move(user), std::move(password));
}

void MemoryWmiProvider::FailEnumerationAt(size_t row, HResult code) {
  std::lock_guard lock(state_->mutex);
  state_->failAt = std::make_pair(row, code);
}

std::vector<MemoryWmiProvider::Call> MemoryWmiProvider::Calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

std::vector<std::optional<WmiIdentity>> MemoryWmiProvider::Identities() const {
  std::lock_guard lock(state_->mutex);
  return state_->identities;
}

int MemoryWmiProvider::LiveEnumerators() const {
  std::lock_guard lock(state_->mutex);
  return state_->liveEnumerators;
}

HResult MemoryWmiProvider::ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                                         const std::optional<std::string>& password, std::int32_t,
                                         std::unique_ptr<WmiConnection>& connection, std::string& detail) {
  Result<WmiNamespacePath> path = ParseWmiNamespacePath(namespacePath);
  if (!path) {
    detail = path.GetStatus().Text();
    return kWbemEInvalidNamespace;
  }
  std::lock_guard lock(state_->mutex);
  if (state_->unreachable) {
    detail = "the machine is unreachable as the test asked";
    return kRpcEServerUnavailable;
  }
  if (state_->onlyLogin && (!user || !password || *user != state_->onlyLogin->first ||
                            *password != state_->onlyLogin->second)) {
    detail = "login " + user.value_or("(none)") + " refused";
    return kWbemEAccessDenied;
  }
  const std::string key = Lower(path->namespaceName);
  if (!state_->namespaces.count(key)) {
    detail = "no namespace " + path->namespaceName;
    return kWbemEInvalidNamespace;
  }
  connection = std::make_unique<MemoryConnection>(state_, key);
  return kWbemSNoError;
}

}  // namespace qv::test
