#include "interface_library/providers/winrm_wmi_provider.h"

#include <algorithm>
#include <vector>

#include "interface_library/providers/winrm_envelope.h"
#include "interface_library/providers/winrm_reply.h"
#include "interface_library/wmi/wmi_object_path.h"
#include "platform/ascii_chars.h"
#include "platform/name_resolver.h"

namespace qv {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool IsName(std::string_view name) {
  if (name.empty() || name.size() > 256) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && (i == 0 || c < '0' || c > '9')) return false;
  }
  return true;
}

// The class a WQL text selects from: the word after FROM.
std::string QueriedClass(std::string_view wql) {
  const std::string lower = Lower(wql);
  size_t at = 0;
  while ((at = lower.find("from", at)) != std::string::npos) {
    const bool before = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == '\t' || lower[at - 1] == '\n' ||
                        lower[at - 1] == '*';
    const size_t after = at + 4;
    if (before && after < lower.size() && (lower[after] == ' ' || lower[after] == '\t' || lower[after] == '\n')) {
      size_t begin = after;
      while (begin < wql.size() && (wql[begin] == ' ' || wql[begin] == '\t' || wql[begin] == '\n')) ++begin;
      size_t end = begin;
      while (end < wql.size() && (std::isalnum(static_cast<unsigned char>(wql[end])) || wql[end] == '_')) ++end;
      return std::string(wql.substr(begin, end - begin));
    }
    at = after;
  }
  return {};
}

WinrmHeader Header(WinrmTransport& transport, std::string resourceUri, std::string action) {
  WinrmHeader header;
  header.to = transport.Url();
  header.resourceUri = std::move(resourceUri);
  header.action = std::move(action);
  header.operationTimeoutSeconds = 60;
  return header;
}

// Sends one request and reads its fault, if any.
HResult Send(WinrmTransport& transport, const WinrmHeader& header, std::string_view body, std::string& reply,
             std::string& detail) {
  const std::string envelope = BuildWinrmEnvelope(header, body);
  return transport.Exchange(envelope, reply, detail);
}

class WinrmEnumerator final : public WmiEnumerator {
 public:
  WinrmEnumerator(std::shared_ptr<WinrmTransport> transport, std::string resourceUri, std::string queriedClass,
                  int pageSize, const WmiSchema& schema, WinrmEnumerationPage first)
      : transport_(std::move(transport)),
        resourceUri_(std::move(resourceUri)),
        queriedClass_(std::move(queriedClass)),
        pageSize_(pageSize),
        schema_(schema),
        page_(std::move(first)) {}

  ~WinrmEnumerator() override {
    if (page_.context.empty()) return;
    // Stopped before the end: the service may drop the enumeration.
    std::string reply;
    std::string detail;
    Send(*transport_, Header(*transport_, resourceUri_, std::string(kReleaseAction)), BuildReleaseBody(page_.context),
         reply, detail);
  }

  HResult Next(WmiObject& object) override {
    while (next_ >= page_.items.size()) {
      if (page_.context.empty()) return kWbemSFalse;
      std::string reply;
      std::string detail;
      HResult hr = Send(*transport_, Header(*transport_, resourceUri_, std::string(kPullAction)),
                        BuildPullBody(page_.context, pageSize_), reply, detail);
      WinrmEnumerationPage page;
      if (hr == kSOk) hr = ReadEnumerationReply(reply, queriedClass_, page, detail, schema_);
      if (hr != kSOk) {
        page_ = {};  // the enumeration is over; nothing left to release
        next_ = 0;
        return Fail(hr, detail);
      }
      page_ = std::move(page);
      next_ = 0;
    }
    object = std::move(page_.items[next_++]);
    return kSOk;
  }

 private:
  std::shared_ptr<WinrmTransport> transport_;
  std::string resourceUri_;
  std::string queriedClass_;
  int pageSize_;
  const WmiSchema& schema_;
  WinrmEnumerationPage page_;
  size_t next_ = 0;
};

HResult Enumerate(const std::shared_ptr<WinrmTransport>& transport, std::string_view namespaceName,
                  std::string_view wql, int pageSize, const WmiSchema& schema,
                  std::unique_ptr<WmiEnumerator>& enumerator, std::string& detail) {
  const std::string uri = WinrmResourceUri(namespaceName, "*");
  const std::string queried = QueriedClass(wql);
  std::string reply;
  HResult hr = Send(*transport, Header(*transport, uri, std::string(kEnumerateAction)), BuildEnumerateBody(wql, pageSize),
                    reply, detail);
  WinrmEnumerationPage page;
  if (hr == kSOk) hr = ReadEnumerationReply(reply, queried, page, detail, schema);
  if (hr != kSOk) return hr;
  enumerator = std::make_unique<WinrmEnumerator>(transport, uri, queried, pageSize, schema, std::move(page));
  return kSOk;
}

class WinrmNamespaceConnection final : public WinrmConnection {
 public:
  WinrmNamespaceConnection(std::shared_ptr<WinrmTransport> transport, std::string namespaceName, int pageSize,
                           const WmiSchema& schema)
      : transport_(std::move(transport)), namespace_(std::move(namespaceName)), pageSize_(pageSize), schema_(schema) {}

  // The login is the transport's; an identity changes nothing on the wire.
  HResult SetCallSecurity(const WmiIdentity*) override { return kSOk; }

  HResult ExecQuery(std::string_view language, std::string_view query, std::int32_t,
                    std::unique_ptr<WmiEnumerator>& enumerator) override {
    if (!AsciiEqualsIgnoringCase(language, "WQL")) {
      return Fail(kWbemEInvalidQueryType, "WMI answers WQL only, not " + std::string(language.substr(0, 40)));
    }
    if (query.empty() || query.size() > 16384) return Fail(kWbemEInvalidQuery, "the query is empty or too long");
    std::string detail;
    const HResult hr = Enumerate(transport_, namespace_, query, pageSize_, schema_, enumerator, detail);
    return hr == kSOk ? hr : Fail(hr, detail);
  }

  HResult CreateInstanceEnum(std::string_view className, std::int32_t flags,
                             std::unique_ptr<WmiEnumerator>& enumerator) override {
    if (!IsName(className)) return Fail(kWbemEInvalidClass, "no class name: " + std::string(className.substr(0, 80)));
    return ExecQuery("WQL", "SELECT * FROM " + std::string(className), flags, enumerator);
  }

  HResult GetObject(std::string_view className, WmiClassDefinition& definition) override {
    const WmiClassDefinition* found = schema_.Find(className);
    if (found == nullptr) {
      return Fail(kWbemENotFound, "the class " + std::string(className.substr(0, 80)) + " has no declaration here");
    }
    definition = *found;
    return kSOk;
  }

  HResult GetInstance(std::string_view objectPath, WmiObject& instance) override {
    Result<WmiObjectPath> path = ParseWmiObjectPath(objectPath);
    if (!path || !IsName(path->className)) return Fail(kWbemEInvalidObjectPath, "no object path: " + PathText(objectPath));
    WinrmHeader header = Header(*transport_, WinrmResourceUri(NamespaceOf(*path), path->className),
                                std::string(kGetAction));
    header.selectors = Selectors(*path);
    std::string reply;
    std::string detail;
    HResult hr = Send(*transport_, header, "", reply, detail);
    if (hr == kSOk) hr = ReadGetReply(reply, instance, detail, schema_);
    return hr == kSOk ? hr : Fail(hr, detail);
  }

  HResult ExecMethod(std::string_view objectPath, std::string_view method, const WmiObject* inParameters,
                     WmiObject& outParameters) override {
    Result<WmiObjectPath> path = ParseWmiObjectPath(objectPath);
    if (!path || !IsName(path->className)) return Fail(kWbemEInvalidObjectPath, "no object path: " + PathText(objectPath));
    const WmiClassDefinition* definition = schema_.Find(path->className);
    if (definition == nullptr) return Fail(kWbemEInvalidClass, "the class " + path->className + " is not declared");
    const WmiMethodDefinition* signature = definition->FindMethod(method);
    if (signature == nullptr || !IsName(method)) {
      return Fail(kWbemEInvalidMethod, path->className + " has no method " + std::string(method.substr(0, 80)));
    }
    if (const HResult checked = signature->CheckInParameters(inParameters); checked != kSOk) {
      return Fail(checked, "the in-parameters do not fit " + path->className + "." + signature->name);
    }
    const std::string uri = WinrmResourceUri(NamespaceOf(*path), definition->Name());
    WinrmHeader header = Header(*transport_, uri, uri + "/" + signature->name);
    header.selectors = Selectors(*path);
    std::vector<std::string> order;
    for (const WmiParameterDefinition& parameter : signature->inParameters) order.push_back(parameter.name);
    std::string reply;
    std::string detail;
    HResult hr = Send(*transport_, header, BuildInvokeBody(uri, signature->name, inParameters, order), reply, detail);
    WmiObject out;
    if (hr == kSOk) hr = ReadInvokeReply(reply, *signature, out, detail);
    if (hr != kSOk) return Fail(hr, detail);
    outParameters = std::move(out);
    return kSOk;
  }

 private:
  static std::string PathText(std::string_view text) { return "\"" + std::string(text.substr(0, 200)) + "\""; }

  std::string NamespaceOf(const WmiObjectPath& path) const {
    return path.namespaceName.empty() ? namespace_ : path.namespaceName;
  }

  static std::vector<std::pair<std::string, std::string>> Selectors(const WmiObjectPath& path) {
    std::vector<std::pair<std::string, std::string>> selectors;
    for (const auto& [name, value] : path.keys) {
      std::string text;
      switch (value.GetKind()) {
        case WmiValue::Kind::kText: text = value.AsText(); break;
        case WmiValue::Kind::kSigned: text = std::to_string(value.AsSigned()); break;
        case WmiValue::Kind::kUnsigned: text = std::to_string(value.AsUnsigned()); break;
        default: break;
      }
      selectors.emplace_back(name, std::move(text));
    }
    return selectors;
  }

  std::shared_ptr<WinrmTransport> transport_;
  std::string namespace_;
  int pageSize_;
  const WmiSchema& schema_;
};

}  // namespace

WinrmWmiProvider::WinrmWmiProvider(WinrmProviderOptions options) : options_(std::move(options)) {}

WinrmWmiProvider::~WinrmWmiProvider() {
  for (Pooled& pooled : pool_) std::fill(pooled.password.begin(), pooled.password.end(), '\0');
}

bool WinrmWmiProvider::IsConfigured(std::string_view host) const {
  return options_.hosts.find(Lower(host)) != options_.hosts.end();
}

std::chrono::nanoseconds WinrmWmiProvider::SealingTime() const {
  std::lock_guard hold(lock_);
  std::chrono::nanoseconds total{0};
  for (const Pooled& pooled : pool_) total += pooled.transport->SealingTime();
  return total;
}

HResult WinrmWmiProvider::ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                                        const std::optional<std::string>& password, std::int32_t,
                                        std::unique_ptr<WmiConnection>& connection, std::string& detail) {
  Result<WmiNamespacePath> path = ParseWmiNamespacePath(namespacePath);
  if (!path) {
    detail = path.GetStatus().Text();
    return kWbemEInvalidNamespace;
  }
  if (!user || user->empty() || !password) {
    // A host that cannot be found is not refused for want of a login: the
    // name is what fails (a host with an address of its own is not looked up).
    const auto configured = options_.hosts.find(Lower(path->host));
    std::vector<InetAddress> addresses;
    if (configured == options_.hosts.end() || configured->second.address.empty()) {
      if (const int rc = DefaultNameResolver().Resolve(path->host, addresses); rc != 0) {
        detail = ResolveFailure(path->host, rc).Text();
        return kRpcEServerUnavailable;
      }
    }
    detail = "WS-Management to " + path->host + " needs a user and a password (no login of this process can be used)";
    return kEAccessDenied;
  }
  const WmiSchema& schema = options_.schema != nullptr ? *options_.schema : WmiSchema::Standard();
  const std::string host = Lower(path->host);
  const std::string namespaceKey = Lower(path->namespaceName);

  std::shared_ptr<WinrmTransport> transport;
  bool checked = false;
  {
    std::lock_guard hold(lock_);
    auto found = std::find_if(pool_.begin(), pool_.end(), [&](const Pooled& pooled) {
      return pooled.transport->Target().host == host && pooled.user == *user && pooled.password == *password;
    });
    if (found == pool_.end()) {
      const auto configured = options_.hosts.find(host);
      WinrmTarget target = configured != options_.hosts.end() ? configured->second : options_.defaults;
      target.host = host;
      pool_.push_back({std::make_shared<WinrmTransport>(target, *user, *password), *user, *password, {}});
      found = pool_.end() - 1;
    }
    transport = found->transport;
    checked = std::find(found->checkedNamespaces.begin(), found->checkedNamespaces.end(), namespaceKey) !=
              found->checkedNamespaces.end();
  }
  if (!checked) {
    std::unique_ptr<WmiEnumerator> probe;
    const HResult hr = Enumerate(transport, path->namespaceName, "SELECT Name FROM __NAMESPACE", 1, schema, probe,
                                 detail);
    if (hr != kSOk) {
      if (hr == kWbemEInvalidClass || hr == kWbemENotFound) {
        detail = "the host has no namespace " + path->namespaceName + ": " + detail;
        return kWbemEInvalidNamespace;
      }
      return hr;
    }
    probe.reset();  // released when it did not end
    std::lock_guard hold(lock_);
    for (Pooled& pooled : pool_) {
      if (pooled.transport == transport) pooled.checkedNamespaces.push_back(namespaceKey);
    }
  }
  connection = std::make_unique<WinrmNamespaceConnection>(transport, path->namespaceName, options_.pageSize, schema);
  return kSOk;
}

}  // namespace qv
