#include "interface_library/directory/ldap_connection.h"

#include <ldap.h>
#include <ldap_schema.h>
#include <sys/time.h>

#include <cstring>

#include "platform/ascii_chars.h"

namespace qv {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Frees a libldap message chain when it goes out of scope.
struct MessageHolder {
  LDAPMessage* message = nullptr;
  ~MessageHolder() {
    if (message != nullptr) ldap_msgfree(message);
  }
};

// A NULL-terminated array of C texts over `names`.
std::vector<char*> NameArray(const std::vector<std::string>& names) {
  std::vector<char*> array;
  for (const std::string& name : names) array.push_back(const_cast<char*>(name.c_str()));
  array.push_back(nullptr);
  return array;
}

LdapEntry ReadMessageEntry(LDAP* ld, LDAPMessage* message) {
  LdapEntry entry;
  if (char* dn = ldap_get_dn(ld, message)) {
    entry.dn = dn;
    ldap_memfree(dn);
  }
  BerElement* ber = nullptr;
  for (char* name = ldap_first_attribute(ld, message, &ber); name != nullptr;
       name = ldap_next_attribute(ld, message, ber)) {
    LdapAttribute attribute;
    attribute.name = name;
    if (berval** values = ldap_get_values_len(ld, message, name)) {
      for (berval** v = values; *v != nullptr; ++v) attribute.values.emplace_back((*v)->bv_val, (*v)->bv_len);
      ldap_value_free_len(values);
    }
    ldap_memfree(name);
    entry.attributes.push_back(std::move(attribute));
  }
  if (ber != nullptr) ber_free(ber, 0);
  return entry;
}

}  // namespace

const std::vector<std::string>* LdapEntry::Find(std::string_view name) const {
  for (const LdapAttribute& attribute : attributes) {
    if (AsciiEqualsIgnoringCase(attribute.name, name)) return &attribute.values;
  }
  return nullptr;
}

LdapConnection::~LdapConnection() {
  if (ld_ != nullptr) ldap_unbind_ext_s(ld_, nullptr, nullptr);
}

Status LdapConnection::Fail(int code, const std::string& what) {
  lastResult_ = code;
  std::string reason = ldap_err2string(code);
  if (ld_ != nullptr) {
    char* diagnostic = nullptr;
    if (ldap_get_option(ld_, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_OPT_SUCCESS && diagnostic != nullptr) {
      if (*diagnostic != '\0') reason += std::string(" (") + diagnostic + ")";
      ldap_memfree(diagnostic);
    }
  }
  StatusCode status = StatusCode::kIo;
  switch (code) {
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
      status = StatusCode::kUnreachable;
      break;
    case LDAP_TIMEOUT:
    case LDAP_TIMELIMIT_EXCEEDED:
      status = StatusCode::kTimedOut;
      break;
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_CONFIDENTIALITY_REQUIRED:
    case LDAP_STRONG_AUTH_REQUIRED:
      status = StatusCode::kPermission;
      break;
    case LDAP_NO_SUCH_OBJECT:
      status = StatusCode::kNotFound;
      break;
    case LDAP_FILTER_ERROR:
    case LDAP_PARAM_ERROR:
    case LDAP_INVALID_DN_SYNTAX:
      status = StatusCode::kInvalid;
      break;
    default:
      break;
  }
  return Status(status, uri_, what).WithReason(reason + " [" + std::to_string(code) + "]");
}

Result<std::unique_ptr<LdapConnection>> LdapConnection::Open(const LdapConnectOptions& options,
                                                             const std::string& bindName,
                                                             const std::string& password) {
  std::unique_ptr<LdapConnection> connection(new LdapConnection());
  connection->uri_ = options.uri;
  const int initialised = ldap_initialize(&connection->ld_, options.uri.empty() ? nullptr : options.uri.c_str());
  if (initialised != LDAP_SUCCESS) return connection->Fail(initialised, "cannot address the directory at");
  LDAP* ld = connection->ld_;
  const int version = LDAP_VERSION3;
  ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  timeval network{options.networkTimeoutSeconds, 0};
  timeval operation{options.operationTimeoutSeconds, 0};
  ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &network);
  ldap_set_option(ld, LDAP_OPT_TIMEOUT, &operation);
  if (connection->uri_.empty()) {
    char* uri = nullptr;
    if (ldap_get_option(ld, LDAP_OPT_URI, &uri) == LDAP_OPT_SUCCESS && uri != nullptr) {
      connection->uri_ = uri;
      ldap_memfree(uri);
    }
  }

  // The certificate is always checked: against the given CA file, else the
  // system's store. The settings go into a context of this handle alone.
  const int demand = LDAP_OPT_X_TLS_DEMAND;
  ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
  if (!options.caFile.empty()) ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, options.caFile.c_str());
  const int notServer = 0;
  ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &notServer);

  const bool ldaps = (connection->uri_.size() >= 8 && AsciiEqualsIgnoringCase(std::string_view(connection->uri_).substr(0, 8), "ldaps://"));
  connection->encrypted_ = ldaps;
  if (!ldaps && !(bindName.empty() && options.allowPlainBind)) {
    const int tls = ldap_start_tls_s(ld, nullptr, nullptr);
    if (tls == LDAP_SUCCESS) {
      connection->encrypted_ = true;
    } else if (!bindName.empty() && !options.allowPlainBind) {
      return connection->Fail(tls, "StartTLS failed and a cleartext bind is not allowed on");
    } else {
      // A failed StartTLS (no TLS offered, or a certificate that fails its
      // check) may leave the handle unusable: start over in clear. A server
      // that cannot be reached at all fails again there.
      ldap_unbind_ext_s(ld, nullptr, nullptr);
      connection->ld_ = nullptr;
      const int again = ldap_initialize(&connection->ld_, options.uri.empty() ? nullptr : options.uri.c_str());
      if (again != LDAP_SUCCESS) return connection->Fail(again, "cannot address the directory at");
      ld = connection->ld_;
      ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
      ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
      ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &network);
      ldap_set_option(ld, LDAP_OPT_TIMEOUT, &operation);
    }
  }

  berval credentials{};
  std::string secret = bindName.empty() ? std::string() : password;
  credentials.bv_val = secret.data();
  credentials.bv_len = secret.size();
  const int bound = ldap_sasl_bind_s(ld, bindName.empty() ? nullptr : bindName.c_str(), LDAP_SASL_SIMPLE,
                                     &credentials, nullptr, nullptr, nullptr);
  std::memset(secret.data(), 0, secret.size());
  if (bound != LDAP_SUCCESS) {
    return connection->Fail(bound, bindName.empty() ? "anonymous bind refused by" : "bind as " + bindName + " refused by");
  }
  connection->boundName_ = bindName;
  connection->lastResult_ = LDAP_SUCCESS;
  return connection;
}

Result<std::vector<std::string>> LdapConnection::ReadRootAttribute(const std::string& name) {
  Result<LdapEntry> root = ReadEntry("", {name});
  if (!root) return root.GetStatus();
  const std::vector<std::string>* values = root->Find(name);
  if (values == nullptr || values->empty()) {
    return Status(StatusCode::kNotFound, uri_, "the root entry has no " + name + " on");
  }
  return *values;
}

Result<LdapEntry> LdapConnection::ReadEntry(const std::string& dn, const std::vector<std::string>& attributes) {
  std::vector<char*> names = NameArray(attributes);
  MessageHolder result;
  const int rc = ldap_search_ext_s(ld_, dn.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)",
                                   attributes.empty() ? nullptr : names.data(), 0, nullptr, nullptr, nullptr, 0,
                                   &result.message);
  if (rc != LDAP_SUCCESS) return Fail(rc, "cannot read \"" + dn + "\" on");
  lastResult_ = rc;
  LDAPMessage* entry = result.message ? ldap_first_entry(ld_, result.message) : nullptr;
  if (entry == nullptr) return Fail(LDAP_NO_SUCH_OBJECT, "cannot read \"" + dn + "\" on");
  return ReadMessageEntry(ld_, entry);
}

Status LdapConnection::Search(const std::string& base, const std::string& filter,
                              const std::vector<std::string>& attributes,
                              const std::function<bool(const LdapEntry&)>& onEntry, int pageSize) {
  std::vector<char*> names = NameArray(attributes);
  berval* cookie = nullptr;
  Status status;
  for (;;) {
    LDAPControl* page = nullptr;
    int rc = ldap_create_page_control(ld_, pageSize, cookie, 0, &page);
    if (cookie != nullptr) {
      ber_bvfree(cookie);
      cookie = nullptr;
    }
    if (rc != LDAP_SUCCESS) return Fail(rc, "cannot make the paged-results control for");
    LDAPControl* controls[] = {page, nullptr};
    MessageHolder result;
    rc = ldap_search_ext_s(ld_, base.c_str(), LDAP_SCOPE_SUBTREE, filter.empty() ? nullptr : filter.c_str(),
                           attributes.empty() ? nullptr : names.data(), 0, controls, nullptr, nullptr, 0,
                           &result.message);
    ldap_control_free(page);
    // Entries that arrived before a failure are still delivered.
    bool stopped = false;
    for (LDAPMessage* entry = result.message ? ldap_first_entry(ld_, result.message) : nullptr;
         entry != nullptr && !stopped;
         entry = ldap_next_entry(ld_, entry)) {
      stopped = !onEntry(ReadMessageEntry(ld_, entry));
    }
    if (rc != LDAP_SUCCESS) return Fail(rc, "search of \"" + filter + "\" failed on");
    if (stopped) break;
    int errorCode = LDAP_SUCCESS;
    LDAPControl** serverControls = nullptr;
    rc = ldap_parse_result(ld_, result.message, &errorCode, nullptr, nullptr, nullptr, &serverControls, 0);
    if (rc != LDAP_SUCCESS) return Fail(rc, "cannot read the search's result from");
    if (errorCode != LDAP_SUCCESS) {
      if (serverControls != nullptr) ldap_controls_free(serverControls);
      return Fail(errorCode, "search of \"" + filter + "\" failed on");
    }
    LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, serverControls, nullptr);
    bool more = false;
    if (response != nullptr) {
      ber_int_t estimate = 0;
      berval next{};
      if (ldap_parse_pageresponse_control(ld_, response, &estimate, &next) == LDAP_SUCCESS) {
        if (next.bv_len > 0) {
          cookie = ber_bvdup(&next);
          more = cookie != nullptr;
        }
        ber_memfree(next.bv_val);
      }
    }
    if (serverControls != nullptr) ldap_controls_free(serverControls);
    if (!more) break;
  }
  if (cookie != nullptr) ber_bvfree(cookie);
  lastResult_ = LDAP_SUCCESS;
  return status;
}

int LdapConnection::Add(const std::string& dn, const std::vector<LdapNewAttribute>& attributes) {
  std::vector<std::vector<berval>> values(attributes.size());
  std::vector<std::vector<berval*>> valuePointers(attributes.size());
  std::vector<LDAPMod> mods(attributes.size());
  std::vector<LDAPMod*> modPointers;
  for (size_t i = 0; i < attributes.size(); ++i) {
    for (const std::string& value : attributes[i].values) {
      values[i].push_back(berval{static_cast<ber_len_t>(value.size()), const_cast<char*>(value.data())});
    }
    for (berval& value : values[i]) valuePointers[i].push_back(&value);
    valuePointers[i].push_back(nullptr);
    mods[i].mod_op = LDAP_MOD_ADD | LDAP_MOD_BVALUES;
    mods[i].mod_type = const_cast<char*>(attributes[i].name.c_str());
    mods[i].mod_bvalues = valuePointers[i].data();
    modPointers.push_back(&mods[i]);
  }
  modPointers.push_back(nullptr);
  lastResult_ = ldap_add_ext_s(ld_, dn.c_str(), modPointers.data(), nullptr, nullptr);
  return lastResult_;
}

Result<const std::unordered_map<std::string, std::string>*> LdapConnection::AttributeSyntaxes() {
  if (schemaRead_) return &syntaxes_;
  Result<std::vector<std::string>> subentry = ReadRootAttribute("subschemaSubentry");
  if (!subentry) return subentry.GetStatus();
  Result<LdapEntry> schema = ReadEntry(subentry->front(), {"attributeTypes"});
  if (!schema) return schema.GetStatus();
  std::unordered_map<std::string, std::string> superiors;
  if (const std::vector<std::string>* types = schema->Find("attributeTypes")) {
    for (const std::string& text : *types) {
      int code = 0;
      const char* error = nullptr;
      LDAPAttributeType* type = ldap_str2attributetype(text.c_str(), &code, &error, LDAP_SCHEMA_ALLOW_ALL);
      if (type == nullptr) continue;
      for (char** name = type->at_names; name != nullptr && *name != nullptr; ++name) {
        const std::string key = Lower(*name);
        if (type->at_syntax_oid != nullptr) {
          syntaxes_[key] = type->at_syntax_oid;
        } else if (type->at_sup_oid != nullptr) {
          superiors[key] = Lower(type->at_sup_oid);
        }
      }
      ldap_attributetype_free(type);
    }
  }
  // Types without a syntax of their own take their superior's (bounded, in
  // case of a loop).
  for (const auto& [name, superior] : superiors) {
    std::string current = superior;
    for (int depth = 0; depth < 16; ++depth) {
      if (auto found = syntaxes_.find(current); found != syntaxes_.end()) {
        syntaxes_[name] = found->second;
        break;
      }
      auto up = superiors.find(current);
      if (up == superiors.end()) break;
      current = up->second;
    }
  }
  schemaRead_ = true;
  return &syntaxes_;
}

}  // namespace qv
