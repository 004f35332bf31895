#include "interface_library/directory/directory_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "common/base/fixed_text.h"
#include "interface_library/requests/com_state.h"
#include "interface_library/directory/directory_address.h"
#include "interface_library/directory/directory_cells.h"
#include "interface_library/directory/directory_filter.h"
#include "interface_library/directory/directory_person.h"
#include "interface_library/directory/directory_pickers.h"
#include "interface_library/directory/directory_settings.h"
#include "interface_library/requests/request_record.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

constexpr size_t kPathCharacters = 1024;
constexpr uint32_t kResultStartCapacity = 1024;

std::string Narrow(const char16_t* text, size_t limit = 1u << 20) {
  if (text == nullptr) return {};
  return Utf16ToUtf8(std::u16string_view(text, std::min(BoundedWideLength(text, limit), limit)));
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// The naming context of `attribute` from the root entry, else (a directory
// that does not publish it, such as OpenLDAP) its first naming context.
Result<std::string> NamingContext(LdapConnection& connection, const std::string& attribute) {
  Result<std::vector<std::string>> values = connection.ReadRootAttribute(attribute);
  if (!values) values = connection.ReadRootAttribute("namingContexts");
  if (!values) return values.GetStatus();
  return values->front();
}

// The most specific class of an entry: its last objectClass value other
// than "top".
std::string MostSpecificClass(const LdapEntry& entry) {
  const std::vector<std::string>* classes = entry.Find("objectClass");
  if (classes == nullptr) return {};
  for (auto it = classes->rbegin(); it != classes->rend(); ++it) {
    if (!AsciiEqualsIgnoringCase(*it, "top")) return *it;
  }
  return {};
}

DirectoryChoice ChoiceOf(const LdapEntry& entry) {
  DirectoryChoice choice;
  choice.objectClass = MostSpecificClass(entry);
  choice.path = "LDAP://" + entry.dn;
  for (const char* name : {"cn", "ou", "name"}) {
    if (const std::vector<std::string>* values = entry.Find(name); values != nullptr && !values->empty()) {
      choice.name = values->front();
      break;
    }
  }
  if (choice.name.empty()) {
    const size_t equals = entry.dn.find('=');
    const size_t comma = entry.dn.find(',');
    if (equals != std::string::npos) choice.name = entry.dn.substr(equals + 1, comma - equals - 1);
  }
  if (const std::vector<std::string>* upn = entry.Find("userPrincipalName"); upn != nullptr && !upn->empty()) {
    choice.userPrincipalName = upn->front();
  }
  return choice;
}

}  // namespace

// The pickers' data, each call over a connection of its own.
class DirectorySession::Browser final : public DirectoryBrowser {
 public:
  explicit Browser(DirectorySession& session) : session_(session) {}

  std::vector<std::string> Domains() override {
    std::vector<std::string> domains;
    auto add = [&](const std::string& domain) {
      for (const std::string& known : domains) {
        if (AsciiEqualsIgnoringCase(known, domain)) return;
      }
      domains.push_back(domain);
    };
    for (const auto& [domain, known] : session_.knownDomains_) add(domain);
    for (const std::string& domain : ReadDirectorySettings("").configuredDomains) add(domain);
    return domains;
  }

  Result<std::vector<DirectoryChoice>> Containers(const std::string& domain) override {
    return List(domain,
                "(|(objectClass=organizationalUnit)(objectClass=container)(objectClass=builtinDomain)"
                "(objectClass=domainDNS)(objectClass=dcObject))");
  }

  Result<std::vector<DirectoryChoice>> Objects(const std::string& domain) override {
    return List(domain, "(|(objectClass=user)(objectClass=group)(objectClass=contact)(objectClass=computer))");
  }

 private:
  Result<std::vector<DirectoryChoice>> List(const std::string& domain, const std::string& filter) {
    Result<std::unique_ptr<LdapConnection>> connection = session_.Connect(domain, "", "", false);
    if (!connection) return connection.GetStatus();
    Result<std::string> base = NamingContext(**connection, "defaultNamingContext");
    if (!base) return base.GetStatus();
    std::vector<DirectoryChoice> choices;
    const Status searched = (*connection)->Search(*base, filter, {"objectClass", "cn", "ou", "userPrincipalName"},
                                                  [&](const LdapEntry& entry) {
                                                    choices.push_back(ChoiceOf(entry));
                                                    return true;
                                                  });
    if (!searched) return searched;
    return choices;
  }

  DirectorySession& session_;
};

DirectorySession& DirectorySession::Instance() {
  static DirectorySession session;
  return session;
}

DirectorySession::~DirectorySession() { Close(); }

void DirectorySession::ForgetCredentials() { credentials_.clear(); }

Result<std::unique_ptr<LdapConnection>> DirectorySession::Connect(const std::string& domain, const std::string& user,
                                                                  const std::string& password, bool note) {
  const DirectorySettings settings = ReadDirectorySettings(domain);
  if (note && !settings.note.empty()) log_.Note("Settings", settings.note);
  LdapConnectOptions options;
  options.uri = settings.uri;
  options.caFile = settings.caFile;
  options.allowPlainBind = settings.allowPlainBind;
  options.operationTimeoutSeconds = settings.timeoutSeconds;
  options.networkTimeoutSeconds = std::min(10, settings.timeoutSeconds);
  const std::string key = Lower(domain);
  Credentials credentials;
  bool given = false;
  if (!user.empty()) {
    credentials = {DirectoryBindName(user, domain), password};
    given = true;
  } else if (auto remembered = credentials_.find(key); remembered != credentials_.end()) {
    credentials = remembered->second;
  }
  if (note) {
    log_.Note("URI", options.uri.empty() ? "(default)" : options.uri);
    log_.Note("Bind", credentials.bindName.empty() ? "anonymous" : credentials.bindName);
  }
  Result<std::unique_ptr<LdapConnection>> connection =
      LdapConnection::Open(options, credentials.bindName, credentials.password);
  if (connection && given) credentials_[key] = std::move(credentials);
  if (connection) knownDomains_[domain] = true;
  return connection;
}

int32_t DirectorySession::OpenDirectorySession(int32_t kind, char16_t* pathBuffer, const std::string& domain,
                                               const std::string& user, const std::string& password) {
  comInitialised_ = CoInitializeEx(ComApartment::kApartmentThreaded) >= 0;
  auto fail = [&] {
    connection_.reset();
    if (comInitialised_) CoUninitialize();
    comInitialised_ = false;
    return -1;
  };
  const std::string attribute = kind == 6 ? "configurationNamingContext" : "defaultNamingContext";
  log_.Note("Connect what", attribute);
  if (domain.empty()) {
    log_.Note("No domain", "---");
  } else {
    log_.Note("Domain", domain);
  }
  log_.Note("ConnectString", "LDAP://" + (domain.empty() ? std::string() : domain + "/") + "RootDSE");
  if (!user.empty()) log_.Note("UserName", user);
  Result<std::unique_ptr<LdapConnection>> connection = Connect(domain, user, password, true);
  if (!connection) {
    log_.Note("connect not ok", "---");
    log_.Note("connect error", connection.GetStatus().Text());
    return fail();
  }
  connection_ = std::move(*connection);
  log_.Note("connect ok", "---");
  Result<std::string> context = NamingContext(*connection_, attribute);
  if (!context) {
    log_.Note("DirectoryRootDSE->Get", "fail...");
    return fail();
  }
  log_.Note("varDomain", *context);
  if (pathBuffer != nullptr) {
    if (pathBuffer[0] == u'\0') {
      directoryPath_ = "LDAP://" + *context;
      StoreFixedWideTextUtf8(pathBuffer, kPathCharacters - 1, directoryPath_);
      pathBuffer[kPathCharacters - 1] = u'\0';
      log_.Note("DistinguishedName created", "---");
    }
    log_.Note("DistinguishedName", Narrow(pathBuffer, kPathCharacters));
  }
  listText_.clear();
  domain_ = domain;
  open_ = true;
  return 1;
}

int32_t DirectorySession::Open(bool debugLog, char16_t* pathBuffer, int32_t kind, const char16_t* domain,
                               const char16_t* user, const char16_t* password) {
  log_.SetEnabled(debugLog);
  if (open_) Close();
  if (kind < 0 || kind > 6) {
    Close();
    return -3;
  }
  const bool byPath = kind == 4 || kind == 5;
  if (byPath && (pathBuffer == nullptr || pathBuffer[0] == u'\0')) return -1;
  if (OpenDirectorySession(kind, pathBuffer, Narrow(domain), Narrow(user), Narrow(password)) != 1) return -1;

  const std::string target = byPath ? Narrow(pathBuffer, kPathCharacters) : directoryPath_;
  if (kind == 3 || kind == 6) log_.Note("bstrDirectoryPath", target);
  const std::optional<qv::DirectoryPath> path = ParseDirectoryPath(target);
  if (!path || path->dn.empty()) {
    log_.Note("Bind failed", target.empty() ? "no directory path" : target);
    Close();
    return -4;
  }
  if (!path->server.empty()) log_.Note("Server of the path (the open connection is used)", path->server);
  Result<LdapEntry> entry = connection_->ReadEntry(path->dn, {"objectClass"});
  if (!entry || (kind == 1 && !IsDirectoryUser(*entry))) {
    log_.Note("Bind failed", entry ? path->dn + " is no user" : entry.GetStatus().Text());
    Close();
    return -4;
  }
  boundDn_ = path->dn;
  switch (kind) {
    case 0:
    case 5: bound_ = Bound::kContainer; break;
    case 1: bound_ = Bound::kUser; break;
    case 2:
    case 4: bound_ = Bound::kObject; break;
    default: bound_ = Bound::kSearch; break;
  }
  return 1;
}

void DirectorySession::Close() {
  connection_.reset();
  bound_ = Bound::kNone;
  objectCreated_ = false;
  boundDn_.clear();
  if (!open_) return;
  open_ = false;
  listText_.clear();
  if (comInitialised_) CoUninitialize();
  comInitialised_ = false;
}

int32_t DirectorySession::Search(int32_t kind, const char16_t* filterPart, LDAP_Structure* record) {
  if (!open_ || bound_ != Bound::kSearch || connection_ == nullptr) {
    Close();
    return -1;
  }
  if (record == nullptr) return 0;
  try {
    return RunSearch(kind, filterPart, *record);
  } catch (const std::exception& e) {
    log_.Note("Search exception", e.what());
    return -2;
  }
}

int32_t DirectorySession::RunSearch(int32_t kind, const char16_t* filterPart, LDAP_Structure& record) {
  FreeWideText(record.resultText);
  record.resultText = nullptr;
  record.resultCapacity = 0;

  Result<std::string> filter = SearchFilterOfKind(kind, Narrow(record.customFilter), Narrow(filterPart));
  if (!filter) {
    log_.Note("Filter refused", filter.GetStatus().Text());
    return 0;
  }
  log_.Note("Filter", *filter);

  std::vector<std::string> names;
  if (record.attributeNames != nullptr) {
    for (int32_t i = 0; i < record.attributeCount; ++i) names.push_back(Narrow(record.attributeNames[i], 1024));
  }
  const std::vector<std::string> requested = names.empty() ? std::vector<std::string>{"1.1"} : names;
  Result<const std::unordered_map<std::string, std::string>*> syntaxes = connection_->AttributeSyntaxes();
  const std::unordered_map<std::string, std::string>* schema = syntaxes ? *syntaxes : nullptr;
  std::vector<DirectoryValueType> types;
  for (const std::string& name : names) types.push_back(DirectoryAttributeType(name, schema));

  std::u16string text;
  int32_t rows = 0;
  std::vector<size_t> present;
  const Status searched = connection_->Search(boundDn_, *filter, requested, [&](const LdapEntry& entry) {
    ++rows;
    text += u'[';
    // The columns: the requested attributes the entry has, in the requested
    // order; a distinguishedName it does not store is its DN.
    present.clear();
    std::vector<std::string> dnValue;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::vector<std::string>* values = entry.Find(names[i]);
      if ((values == nullptr || values->empty()) && AsciiEqualsIgnoringCase(names[i], "distinguishedName")) {
        present.push_back(i);
      } else if (values != nullptr && !values->empty()) {
        present.push_back(i);
      }
    }
    for (size_t column = 0; column < present.size(); ++column) {
      if (column > 0) text += u'|';
      const size_t source = present[column];
      if (names[column] != names[source]) {
        text += u"<error>";
        continue;
      }
      const std::vector<std::string>* values = entry.Find(names[source]);
      if (values == nullptr || values->empty()) {
        dnValue = {entry.dn};
        values = &dnValue;
      }
      text += Utf8ToUtf16(DirectoryCellText(names[column], types[column], *values));
    }
    for (size_t index = present.size(); index < names.size(); ++index) {
      if (index > 0) text += u'|';
    }
    text += u']';
    return true;
  });
  if (!searched) {
    log_.Note("Search failed", searched.Text());
  } else if (rows == 0) {
    log_.Note("Search", "no rows");
    Close();
    return -1;
  }
  if (rows > 0) {
    uint32_t capacity = kResultStartCapacity;
    while (capacity < text.size() + 5) capacity *= 2;
    auto* result = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
    if (result == nullptr) throw std::bad_alloc();
    std::memcpy(result, text.data(), text.size() * sizeof(char16_t));
    result[text.size()] = u'\0';
    record.resultText = result;
    record.resultCapacity = capacity;
  }
  return rows;
}

int32_t DirectorySession::GetPerson(LDAP_Structure* record) {
  if (!open_ || bound_ != Bound::kObject || connection_ == nullptr) return -1;
  if (record == nullptr || record->person == nullptr) return -1;
  Result<LdapEntry> entry = connection_->ReadEntry(boundDn_, PersonAttributeNames());
  if (!entry) {
    log_.Note("GetInfo", entry.GetStatus().Text());
    return 1;
  }
  if (!IsDirectoryUser(*entry)) return 1;
  ReadPersonRecord(*entry, *record->person);
  return 1;
}

int32_t DirectorySession::SetPerson(LDAP_Structure* record, const char16_t* className,
                                    const char16_t* relativeName) {
  if (!open_ || connection_ == nullptr || objectCreated_ || bound_ == Bound::kObject) return -1;
  if (bound_ != Bound::kContainer) return -1;
  if (record == nullptr || record->person == nullptr) return -1;
  const std::string objectClass = Narrow(className, 1024);
  const std::string name = Narrow(relativeName, 1024);
  if (objectClass.empty() || name.empty()) {
    Close();
    return -1;
  }
  if (!AsciiEqualsIgnoringCase(objectClass, "user")) {
    objectCreated_ = true;  // made, but no user: it stays until the connection closes
    return -1;
  }
  const std::vector<LdapNewAttribute> attributes = NewPersonAttributes(*record->person, objectClass, name);
  if (attributes.empty()) {
    Close();
    return -1;
  }
  const int code = connection_->Add(name + "," + boundDn_, attributes);
  log_.Note("SetInfo", std::to_string(code));
  return PersonStoreAnswer(code);
}

int32_t DirectorySession::Dialog(int32_t kind, char16_t* out) {
  if (open_) return -1;
  Browser browser(*this);
  return RunDirectoryPicker(kind, out, browser, listText_);
}

}  // namespace qv
