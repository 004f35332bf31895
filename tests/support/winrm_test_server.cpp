#include "tests/support/winrm_test_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>

#include "interface_library/providers/ntlm_session.h"
#include "interface_library/providers/winrm_datetime.h"
#include "interface_library/providers/winrm_multipart.h"
#include "interface_library/providers/recorded_wmi_provider.h"
#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/wmi/wmi_schema.h"
#include "tests/support/file_contents.h"
#include "tests/support/source_folder.h"
#include "tests/support/wmi_fixtures.h"

namespace qv::test {
namespace {

constexpr std::string_view kMachine = "WINPC";

std::string Base64(std::span<const std::uint8_t> data) {
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

Bytes FromBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return {};
  Bytes out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return {};
  size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// One value of a property as WS-Management writes it.
std::string ValueXml(const WmiValue& value, CimType type) {
  switch (value.GetKind()) {
    case WmiValue::Kind::kBoolean: return value.AsBoolean() ? "true" : "false";
    case WmiValue::Kind::kSigned: return std::to_string(value.AsSigned());
    case WmiValue::Kind::kUnsigned: return std::to_string(value.AsUnsigned());
    case WmiValue::Kind::kReal: {
      std::ostringstream out;
      out.precision(17);
      out << value.AsReal();
      return out.str();
    }
    case WmiValue::Kind::kText: {
      if (type == CimType::kDateTime) {
        const std::optional<std::string> xs = XsTextFromCimDateTime(value.AsText());
        if (xs) {
          const bool interval = value.AsText().size() == 25 && value.AsText()[21] == ':';
          return interval ? "<cim:Interval>" + *xs + "</cim:Interval>" : "<cim:Datetime>" + *xs + "</cim:Datetime>";
        }
      }
      return EscapeXml(value.AsText());
    }
    default: return {};
  }
}

// An instance as the item element of an enumeration: null properties
// xsi:nil, arrays as repeated elements (an empty or null array left out,
// as WS-Management does).
std::string InstanceXml(const WmiObject& object, const std::string& ns) {
  const std::string& name = object.ClassName();
  std::string xml = "<p:" + name + " xmlns:p=\"http://schemas.microsoft.com/wbem/wsman/1/wmi/" + ns + "/" + name +
                    "\" xmlns:cim=\"http://schemas.dmtf.org/wbem/wscim/1/common\"" +
                    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"p:" + name + "_Type\">";
  for (const WmiProperty& property : object.Properties()) {
    if (property.name.starts_with("__")) continue;
    const std::string open = "<p:" + property.name + ">";
    const std::string close = "</p:" + property.name + ">";
    if (property.value.IsNull()) {
      if (!property.isArray) xml += "<p:" + property.name + " xsi:nil=\"true\"/>";
      continue;
    }
    if (property.value.GetKind() == WmiValue::Kind::kArray) {
      for (const WmiValue& element : property.value.AsArray()) xml += open + ValueXml(element, property.type) + close;
      continue;
    }
    xml += open + ValueXml(property.value, property.type) + close;
  }
  return xml + "</p:" + name + ">";
}

// The instances the recorded machine pc1 answers to a WQL text (its derived
// classes' instances included, as WMI answers); nullopt when pc1's
// namespace or class does not exist.
std::optional<std::vector<std::string>> RecordedItems(const std::string& ns, const std::string& className,
                                                      const std::string& wql) {
  if (Lower(className) == "__namespace") {
    // A namespace of pc1 that has no child namespaces.
    if (!std::filesystem::is_directory(RecordedMachinesFixture() / "pc1" / Lower(ns))) return std::nullopt;
    return std::vector<std::string>{};
  }
  RecordedWmiProvider recorded(RecordedWmiProviderOptions{RecordedMachinesFixture().string(), "", nullptr, nullptr, nullptr});
  std::string windowsNamespace = ns;
  for (char& c : windowsNamespace) {
    if (c == '/') c = '\\';
  }
  std::unique_ptr<WmiConnection> connection;
  std::string detail;
  if (recorded.ConnectServer("\\\\pc1\\" + windowsNamespace, std::nullopt, std::nullopt, 0, connection, detail) !=
      kSOk) {
    return std::nullopt;
  }
  std::unique_ptr<WmiEnumerator> enumerator;
  const HResult opened = wql.empty() ? connection->CreateInstanceEnum(className, 0x30, enumerator)
                                     : connection->ExecQuery("WQL", wql, 0x30, enumerator);
  if (opened != kSOk) return std::nullopt;
  std::vector<std::string> items;
  for (WmiObject object; enumerator->Next(object) == kSOk;) items.push_back(InstanceXml(object, ns));
  return items;
}

std::string_view LocalName(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_element && LocalName(child) == name) return child;
  }
  return {};
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::uint16_t Get16(const Bytes& in, size_t at) { return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8)); }
std::uint32_t Get32(const Bytes& in, size_t at) {
  return in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) | (static_cast<std::uint32_t>(in[at + 3]) << 24);
}
void Append16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Append32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Plain or TLS bytes of one connection.
class Stream {
 public:
  Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  // Up to `size` bytes; 0 at the end or on failure; -1 when nothing came
  // within the wait (the caller checks whether to stop).
  long Read(char* data, size_t size) {
    if (ssl_ != nullptr && SSL_pending(ssl_) > 0) return SSL_read(ssl_, data, static_cast<int>(size));
    pollfd pfd{fd_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 100);
    if (ready == 0) return -1;
    if (ready < 0) return errno == EINTR ? -1 : 0;
    if (ssl_ != nullptr) {
      const int n = SSL_read(ssl_, data, static_cast<int>(size));
      return n > 0 ? n : 0;
    }
    const ssize_t n = ::recv(fd_, data, size, 0);
    return n > 0 ? n : 0;
  }
  void Write(std::string_view data) {
    if (ssl_ != nullptr) {
      SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
    } else {
      SendAll(fd_, data);
    }
  }

 private:
  int fd_;
  SSL* ssl_;
};

struct HttpRequest {
  std::string authorization;
  std::string contentType;
  std::string body;
};

}  // namespace

struct WinrmTestServer::Impl {
  Options options;
  SSL_CTX* tls = nullptr;
  mutable std::mutex lock;
  std::map<std::string, std::vector<std::string>> instances;  // "ns|class" lower case
  int reauthenticateAt = -1;
  ReplyDamage damage = ReplyDamage::kNone;
  std::string stallAction;
  std::map<std::string, std::string> faults;
  std::vector<Request> requests;
  std::vector<std::string> problems;
  int authenticatedRequests = 0;
  std::map<std::string, std::pair<std::vector<std::string>, size_t>> enumerations;  // context -> items, next
  int nextContext = 1;

  void Problem(std::string text) {
    std::lock_guard hold(lock);
    problems.push_back(std::move(text));
  }

  std::string Data(const std::string& name) const { return ReadFile(WinrmDataFolder() / name); }

  // The items of a class: set in code, else the recorded envelope file,
  // else the instances of pc1's object-text file that the WQL selects;
  // nullopt when the namespace or the class does not exist.
  std::optional<std::vector<std::string>> Items(const std::string& ns, const std::string& className, bool& badNamespace,
                                                const std::string& wql = {}) {
    badNamespace = false;
    {
      std::lock_guard hold(lock);
      const auto found = instances.find(Lower(ns + "|" + className));
      if (found != instances.end()) return found->second;
    }
    const std::filesystem::path folder = WinrmDataFolder() / Lower(ns);
    if (!std::filesystem::is_directory(folder)) {
      // A namespace of pc1 without envelope files (the security centres).
      if (std::optional<std::vector<std::string>> recorded = RecordedItems(ns, className, wql)) return recorded;
      badNamespace = true;
      return std::nullopt;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (Lower(entry.path().filename().string()) != Lower(className) + ".xml") continue;
      pugi::xml_document document;
      if (!document.load_file(entry.path().c_str())) return std::nullopt;
      std::vector<std::string> items;
      for (pugi::xml_node item : document.first_child().children()) {
        if (item.type() != pugi::node_element) continue;
        std::ostringstream out;
        item.print(out, "", pugi::format_raw);
        items.push_back(out.str());
      }
      return items;
    }
    if (std::optional<std::vector<std::string>> recorded = RecordedItems(ns, className, wql)) return recorded;
    // A class the machine has but without instances.
    if (WmiSchema::Standard().Find(className) != nullptr) return std::vector<std::string>{};
    return std::nullopt;
  }

  std::string Page(const std::string& file, std::string context, bool end, const std::vector<std::string>& items,
                   size_t from, size_t count) {
    std::string text;
    for (size_t i = from; i < from + count && i < items.size(); ++i) text += items[i];
    std::string reply = Data(file);
    reply = Replace(reply, "{{ITEMS}}", text);
    reply = Replace(reply, "{{CONTEXT}}", end ? "" : "<n:EnumerationContext>" + context + "</n:EnumerationContext>");
    reply = Replace(reply, "{{END}}", end ? (file == "enumerate_response.xml" ? "<w:EndOfSequence/>" : "<n:EndOfSequence/>") : "");
    return reply;
  }

  // The answer to one plain envelope; false when it is never answered.
  bool Answer(const std::string& envelope, bool sealed, std::string& reply, int& status) {
    status = 200;
    pugi::xml_document document;
    if (!document.load_buffer(envelope.data(), envelope.size())) {
      Problem("a request that is no XML");
      status = 400;
      reply = "";
      return true;
    }
    const pugi::xml_node root = document.first_child();
    const pugi::xml_node header = Child(root, "Header");
    const pugi::xml_node body = Child(root, "Body");
    if (Child(body, "Identify")) {
      reply = Data("identify_response.xml");
      return true;
    }
    Request request;
    request.body = envelope;
    request.sealed = sealed;
    request.action = Child(header, "Action").text().get();
    request.resourceUri = Child(header, "ResourceURI").text().get();
    for (const char* part : {"To", "ResourceURI", "ReplyTo", "Action", "MessageID", "MaxEnvelopeSize", "Locale",
                             "DataLocale", "OperationTimeout"}) {
      if (!Child(header, part)) Problem(request.action + ": no " + part);
    }
    if (!std::string_view(Child(header, "MessageID").text().get()).starts_with("uuid:")) {
      Problem(request.action + ": a MessageID that is no uuid");
    }
    if (pugi::xml_node set = Child(header, "SelectorSet")) {
      for (pugi::xml_node selector : set.children()) {
        request.selectors.emplace_back(selector.attribute("Name").value(), selector.text().get());
      }
    }
    const pugi::xml_node enumerate = Child(body, "Enumerate");
    if (enumerate) {
      request.filter = Child(enumerate, "Filter").text().get();
      request.maxElements = Child(enumerate, "MaxElements").text().as_int();
      if (!Child(enumerate, "OptimizeEnumeration")) Problem("Enumerate without OptimizeEnumeration");
    }
    if (const pugi::xml_node pull = Child(body, "Pull")) request.maxElements = Child(pull, "MaxElements").text().as_int();
    std::string action = request.action.substr(request.action.rfind('/') + 1);
    {
      std::lock_guard hold(lock);
      requests.push_back(request);
      if (action == stallAction) return false;
      const auto fault = faults.find(action);
      if (fault != faults.end()) {
        reply = Data(fault->second);
        status = 500;
        return true;
      }
    }
    const std::string prefix = "http://schemas.microsoft.com/wbem/wsman/1/wmi/";
    if (!request.resourceUri.starts_with(prefix)) {
      reply = Data("fault_invalid_namespace.xml");
      status = 500;
      return true;
    }
    const std::string rest = request.resourceUri.substr(prefix.size());
    const std::string ns = rest.substr(0, rest.rfind('/'));
    const std::string className = rest.substr(rest.rfind('/') + 1);

    if (action == "Enumerate") {
      std::string queried;
      std::istringstream words(request.filter);
      for (std::string word, last; words >> word; last = word) {
        if (Lower(last) == "from") {
          queried = word;
          break;
        }
      }
      bool badNamespace = false;
      const std::optional<std::vector<std::string>> items = Items(ns, queried, badNamespace, request.filter);
      if (!items) {
        reply = Data(badNamespace ? "fault_invalid_namespace.xml" : "fault_invalid_class.xml");
        status = 500;
        return true;
      }
      const size_t count = static_cast<size_t>(std::max(1, request.maxElements));
      const bool end = count >= items->size();
      std::string context;
      if (!end) {
        std::lock_guard hold(lock);
        context = "uuid:CONTEXT-" + std::to_string(nextContext++);
        enumerations[context] = {*items, count};
      }
      reply = Page("enumerate_response.xml", context, end, *items, 0, count);
      return true;
    }
    if (action == "Pull" || action == "Release") {
      const std::string context = Child(Child(body, action.c_str()), "EnumerationContext").text().get();
      std::lock_guard hold(lock);
      const auto found = enumerations.find(context);
      if (found == enumerations.end()) {
        reply = Data("fault_invalid_context.xml");
        status = 500;
        return true;
      }
      if (action == "Release") {
        enumerations.erase(found);
        reply = Data("release_response.xml");
        return true;
      }
      const size_t count = static_cast<size_t>(std::max(1, request.maxElements));
      const size_t from = found->second.second;
      const bool end = from + count >= found->second.first.size();
      reply = Page("pull_response.xml", context, end, found->second.first, from, count);
      found->second.second = from + count;
      if (end) enumerations.erase(found);
      return true;
    }
    if (action == "Get") {
      bool badNamespace = false;
      const std::optional<std::vector<std::string>> items = Items(ns, className, badNamespace);
      if (items) {
        for (const std::string& item : *items) {
          bool all = true;
          for (const auto& [name, value] : request.selectors) {
            all = all && item.find(":" + name + ">" + value + "</") != std::string::npos;
          }
          if (all) {
            reply = Replace(Data("get_response.xml"), "{{BODY}}", item);
            return true;
          }
        }
      }
      reply = Data(badNamespace ? "fault_invalid_namespace.xml" : "fault_not_found.xml");
      status = 500;
      return true;
    }
    // Invoke: the action is the class's URI and the method.
    const std::string method = action;
    const std::filesystem::path answer = WinrmDataFolder() / Lower(ns) / (className + "_" + method + ".xml");
    if (request.action != request.resourceUri + "/" + method || !std::filesystem::exists(answer)) {
      reply = Data("fault_invalid_method.xml");
      status = 500;
      return true;
    }
    if (!Child(body, (method + "_INPUT").c_str())) Problem(method + " without " + method + "_INPUT");
    reply = Replace(Data("invoke_response.xml"), "{{BODY}}", ReadFile(answer));
    return true;
  }
};

std::filesystem::path WinrmDataFolder() { return SourceFolder() / "tests" / "data" / "winrm"; }

WinrmTestServer::WinrmTestServer() : impl_(std::make_unique<Impl>()) {}

WinrmTestServer::~WinrmTestServer() {
  Stop();
  if (impl_->tls != nullptr) SSL_CTX_free(impl_->tls);
}

bool WinrmTestServer::Start(Options options, std::string* error) {
  impl_->options = std::move(options);
  if (impl_->options.tier == Tier::kTls) {
    impl_->tls = SSL_CTX_new(TLS_server_method());
    const std::string cert = (impl_->options.certFolder / "cert.pem").string();
    const std::string key = (impl_->options.certFolder / "key.pem").string();
    if (impl_->tls == nullptr || SSL_CTX_use_certificate_chain_file(impl_->tls, cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(impl_->tls, key.c_str(), SSL_FILETYPE_PEM) != 1) {
      if (error) *error = "the certificate of " + impl_->options.certFolder.string() + " cannot be used";
      return false;
    }
  }
  // A client that drops a TLS connection must not end the test with SIGPIPE
  // (OpenSSL writes with write()).
  std::signal(SIGPIPE, SIG_IGN);
  stopping_ = false;
  // The listener closes its descriptor when the handler returns: each
  // connection is served on its own thread through a duplicate.
  return listener_.Start(
      [this](int fd) {
        const int own = ::dup(fd);
        if (own < 0) return;
        std::lock_guard hold(connectionsLock_);
        connectionThreads_.emplace_back([this, own] {
          Serve(own);
          ::close(own);
        });
      },
      error);
}

void WinrmTestServer::Stop() {
  stopping_ = true;
  listener_.Stop();
  std::vector<std::thread> threads;
  {
    std::lock_guard hold(connectionsLock_);
    threads.swap(connectionThreads_);
  }
  // Each connection notices the stop within its read's 100 ms poll.
  for (std::thread& thread : threads) thread.join();
}

void WinrmTestServer::SetInstances(const std::string& ns, const std::string& className, std::vector<std::string> items) {
  std::lock_guard hold(impl_->lock);
  impl_->instances[Lower(ns + "|" + className)] = std::move(items);
}

void WinrmTestServer::RequireReauthenticationAt(int request) {
  std::lock_guard hold(impl_->lock);
  impl_->reauthenticateAt = request;
}

void WinrmTestServer::DamageReplies(ReplyDamage damage) {
  std::lock_guard hold(impl_->lock);
  impl_->damage = damage;
}

void WinrmTestServer::StallAction(const std::string& action) {
  std::lock_guard hold(impl_->lock);
  impl_->stallAction = action;
}

void WinrmTestServer::FaultAction(const std::string& action, const std::string& faultFile) {
  std::lock_guard hold(impl_->lock);
  impl_->faults[action] = faultFile;
}

std::vector<WinrmTestServer::Request> WinrmTestServer::Requests() const {
  std::lock_guard hold(impl_->lock);
  return impl_->requests;
}

std::vector<std::string> WinrmTestServer::Problems() const {
  std::lock_guard hold(impl_->lock);
  return impl_->problems;
}

void WinrmTestServer::Serve(int fd) {
  ++connections_;
  SSL* ssl = nullptr;
  if (impl_->tls != nullptr) {
    ssl = SSL_new(impl_->tls);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  Stream stream(fd, ssl);
  const bool tls = ssl != nullptr;
  std::string buffer;
  // NTLM state of this connection.
  Bytes negotiate;
  Bytes challenge;
  std::unique_ptr<NtlmSealing> sealing;
  bool authenticated = false;

  const auto send = [&](int status, const std::vector<std::string>& headers, std::string_view body) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : status == 401 ? " Unauthorized" : " Error") + "\r\n";
    for (const std::string& h : headers) head += h + "\r\n";
    head += "Server: Microsoft-HTTPAPI/2.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    stream.Write(head + std::string(body));
  };

  for (;;) {
    // One request: its head, then Content-Length bytes.
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      char chunk[65536];
      const long n = stream.Read(chunk, sizeof chunk);
      if (n == 0 || stopping_) goto done;
      if (n > 0) buffer.append(chunk, static_cast<size_t>(n));
    }
    {
      HttpRequest request;
      size_t length = 0;
      std::istringstream lines(buffer.substr(0, headEnd));
      std::string line;
      std::getline(lines, line);
      while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = Lower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (name == "content-length") length = std::stoul(value);
        if (name == "authorization") request.authorization = value;
        if (name == "content-type") request.contentType = value;
      }
      while (buffer.size() < headEnd + 4 + length) {
        char chunk[65536];
        const long n = stream.Read(chunk, sizeof chunk);
        if (n == 0 || stopping_) goto done;
        if (n > 0) buffer.append(chunk, static_cast<size_t>(n));
      }
      request.body = buffer.substr(headEnd + 4, length);
      buffer.erase(0, headEnd + 4 + length);

      const std::string challengeHeader = impl_->options.basic ? "WWW-Authenticate: Basic realm=\"WSMAN\""
                                                               : "WWW-Authenticate: Negotiate";
      // Identify needs no login.
      if (!authenticated && request.authorization.empty() && request.body.find("Identify") != std::string::npos) {
        std::string reply;
        int status = 200;
        impl_->Answer(request.body, false, reply, status);
        send(status, {"Content-Type: application/soap+xml;charset=UTF-8"}, reply);
        continue;
      }
      std::string plain;
      if (impl_->options.basic) {
        const std::string expected = impl_->options.user + ":" + impl_->options.password;
        const Bytes given = request.authorization.starts_with("Basic ") ? FromBase64(request.authorization.substr(6)) : Bytes{};
        if (std::string(given.begin(), given.end()) != expected) {
          send(401, {challengeHeader}, "");
          continue;
        }
        authenticated = true;
      } else if (request.authorization.starts_with("Negotiate ")) {
        const Bytes token = FromBase64(request.authorization.substr(10));
        if (token.size() >= 12 && Get32(token, 8) == 1) {
          // CHALLENGE with the machine's names and a timestamp.
          negotiate = token;
          authenticated = false;
          sealing.reset();
          Bytes info;
          const Bytes name = Utf16Le(kMachine);
          for (const std::uint16_t id : {kMsvAvNbDomainName, kMsvAvNbComputerName}) {
            Append16(info, id);
            Append16(info, static_cast<std::uint16_t>(name.size()));
            info.insert(info.end(), name.begin(), name.end());
          }
          Append16(info, kMsvAvTimestamp);
          Append16(info, 8);
          const std::uint64_t now = NtlmFileTimeNow();
          for (int i = 0; i < 8; ++i) info.push_back(static_cast<std::uint8_t>(now >> (8 * i)));
          Append16(info, kMsvAvEol);
          Append16(info, 0);
          challenge = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
          Append32(challenge, 2);
          Append16(challenge, static_cast<std::uint16_t>(name.size()));
          Append16(challenge, static_cast<std::uint16_t>(name.size()));
          Append32(challenge, 56);
          Append32(challenge, kNtlmClientFlags);
          std::uint8_t serverChallenge[8];
          RAND_bytes(serverChallenge, 8);
          challenge.insert(challenge.end(), serverChallenge, serverChallenge + 8);
          challenge.insert(challenge.end(), 8, 0);
          Append16(challenge, static_cast<std::uint16_t>(info.size()));
          Append16(challenge, static_cast<std::uint16_t>(info.size()));
          Append32(challenge, static_cast<std::uint32_t>(56 + name.size()));
          challenge.insert(challenge.end(), {10, 0, 0x63, 0x45, 0, 0, 0, 15});
          challenge.insert(challenge.end(), name.begin(), name.end());
          challenge.insert(challenge.end(), info.begin(), info.end());
          send(401, {"WWW-Authenticate: Negotiate " + Base64(challenge)}, "");
          continue;
        }
        // AUTHENTICATE: the proof, the session key and the MIC.
        bool valid = token.size() >= 88 && Get32(token, 8) == 3 && !challenge.empty();
        Digest16 exported{};
        if (valid) {
          const auto field = [&](size_t at) -> Bytes {
            const size_t len = Get16(token, at);
            const size_t off = Get32(token, at + 4);
            if (off + len > token.size()) return {};
            return Bytes(token.begin() + static_cast<std::ptrdiff_t>(off), token.begin() + static_cast<std::ptrdiff_t>(off + len));
          };
          const Bytes nt = field(20);
          const std::string domain = Utf8FromUtf16Le(field(28));
          const std::string user = Utf8FromUtf16Le(field(36));
          const Bytes encryptedKey = field(52);
          const NtlmUser expected = SplitNtlmUser(impl_->options.user, kMachine);
          valid = nt.size() > 16 && encryptedKey.size() == 16 && Lower(user) == Lower(expected.user) &&
                  (domain.empty() || Lower(domain) == Lower(std::string(kMachine)));
          if (valid) {
            const Digest16 key = NtOwfV2(impl_->options.password, user, domain);
            const Bytes blob(nt.begin() + 16, nt.end());
            const Digest16 proof = NtlmV2ProofStr(key, std::span(challenge).subspan(24, 8), blob);
            valid = std::memcmp(proof.data(), nt.data(), 16) == 0;
            const Digest16 base = HmacMd5(key, proof);
            Rc4 exchange(base);
            const Bytes keyBytes = exchange.Transform(encryptedKey);
            std::memcpy(exported.data(), keyBytes.data(), 16);
            Bytes all = negotiate;
            all.insert(all.end(), challenge.begin(), challenge.end());
            Bytes zeroed = token;
            std::memset(zeroed.data() + 72, 0, 16);
            all.insert(all.end(), zeroed.begin(), zeroed.end());
            const Digest16 mic = HmacMd5(exported, all);
            if (valid && std::memcmp(mic.data(), token.data() + 72, 16) != 0) {
              impl_->Problem("AUTHENTICATE with a wrong MIC");
              valid = false;
            }
          }
        }
        if (!valid) {
          send(401, {challengeHeader}, "");
          continue;
        }
        ++handshakes_;
        authenticated = true;
        if (!tls) sealing = std::make_unique<NtlmSealing>(exported, false);
      } else if (!authenticated) {
        send(401, {challengeHeader}, "");
        continue;
      }
      {
        std::lock_guard hold(impl_->lock);
        ++impl_->authenticatedRequests;
        if (impl_->authenticatedRequests == impl_->reauthenticateAt) {
          authenticated = false;
          sealing.reset();
          send(401, {challengeHeader}, "");
          continue;
        }
      }
      if (tls) {
        plain = request.body;
      } else {
        if (!request.contentType.starts_with("multipart/encrypted")) {
          impl_->Problem("an unsealed body over HTTP");
          send(400, {}, "");
          continue;
        }
        Result<SealedPart> part = ParseSealedBody(request.body, 64u << 20);
        if (!part || !sealing->Unseal(part->sealed, part->signature)) {
          impl_->Problem("a sealed body that does not unseal");
          send(400, {}, "");
          continue;
        }
        plain.assign(part->sealed.begin(), part->sealed.end());
      }
      std::string reply;
      int status = 200;
      if (!impl_->Answer(plain, !tls, reply, status)) {
        // Never answered: wait until the client gives up or the test ends.
        char chunk[256];
        while (!stopping_ && stream.Read(chunk, sizeof chunk) != 0) {
        }
        goto done;
      }
      if (tls) {
        send(status, {"Content-Type: application/soap+xml;charset=UTF-8"}, reply);
      } else {
        ReplyDamage damage;
        {
          std::lock_guard hold(impl_->lock);
          damage = impl_->damage;
        }
        Bytes sealed(reply.begin(), reply.end());
        const std::array<std::uint8_t, 16> signature = sealing->Seal(sealed);
        if (damage == ReplyDamage::kUnsealed) {
          send(status, {"Content-Type: application/soap+xml;charset=UTF-8"}, reply);
        } else {
          if (damage == ReplyDamage::kBadSignature && !sealed.empty()) sealed[sealed.size() / 2] ^= 0x20;
          send(status, {"Content-Type: " + std::string(kSealedContentType)}, FrameSealedBody(signature, sealed));
        }
      }
    }
  }
done:
  if (ssl != nullptr) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

}  // namespace qv::test
