#include "interface_library/requests/wmi_namespace_connection.h"

#include <utility>

namespace qv {

namespace {

constexpr std::int32_t kQueryFlags = kWbemFlagForwardOnly | kWbemFlagReturnImmediately;

}  // namespace

WmiNamespaceConnection::WmiNamespaceConnection(int number, std::string path, bool legacy)
    : number_(number), path_(std::move(path)), legacy_(legacy) {}

WmiNamespaceConnection::~WmiNamespaceConnection() { Release(); }

void WmiNamespaceConnection::NoteFailure(HResult hr, const std::string& detail) {
  log_.NoteError(hr);
  if (!detail.empty()) log_.Note(detail);
}

bool WmiNamespaceConnection::Connect(WmiProvider& locator, const std::optional<std::string>& user,
                                     const std::optional<std::string>& password) {
  std::int32_t flags = 0;
  if (legacy_) {
    log_.Note("W2K-");
  } else {
    log_.Note("XP+");
    flags = kWbemFlagConnectUseMaxWait;
  }
  CloseQuery();
  services_.reset();
  std::unique_ptr<WmiConnection> services;
  std::string detail;
  connectResult_ = locator.ConnectServer(path_, user, password, flags, services, detail);
  if (connectResult_ < 0) {
    NoteFailure(connectResult_, detail);
    return false;
  }
  services_ = std::move(services);
  return true;
}

bool WmiNamespaceConnection::SetIdentity(const std::optional<std::string>& user,
                                         const std::optional<std::string>& password) {
  if (identity_ || !user || !password) return !user;
  log_.Note("Setting security");
  WmiIdentity identity;
  const size_t backslash = user->find('\\');
  if (backslash == std::string::npos) {
    identity.user = *user;
  } else {
    identity.domain = user->substr(0, backslash);
    identity.user = user->substr(backslash + 1);
  }
  identity.password = *password;
  identity_ = std::move(identity);
  return true;
}

bool WmiNamespaceConnection::SecureServices() {
  if (!services_) return false;
  servicesSecurityResult_ = services_->SetCallSecurity(identity_ ? &*identity_ : nullptr);
  if (servicesSecurityResult_ < 0) {
    NoteFailure(servicesSecurityResult_, services_->FailureDetail());
    return false;
  }
  log_.Note("Connection ready");
  return true;
}

bool WmiNamespaceConnection::SecureEnumerator() {
  if (!enumerator_) {
    log_.Note("Enum NULL");
    enumeratorSecurityResult_ = kEInvalidArg;
    log_.NoteError(enumeratorSecurityResult_);
    return false;
  }
  // An enumeration runs under the call security of its connection.
  enumeratorSecurityResult_ = kSOk;
  log_.Note("Connection ready");
  return true;
}

HResult WmiNamespaceConnection::OpenQuery(std::string_view text, bool classEnumeration) {
  if (!services_) {
    log_.Note("Not connected!");
    return queryResult_ = kEInvalidArg;
  }
  if (text.empty()) {
    log_.Note("Query empty!");
    return queryResult_ = kEInvalidArg;
  }
  if (enumerator_) {
    log_.Note("Enum already open... Closing!");
    CloseQuery();
  }
  std::unique_ptr<WmiEnumerator> enumerator;
  queryResult_ = classEnumeration ? services_->CreateInstanceEnum(text, kQueryFlags, enumerator)
                                  : services_->ExecQuery("WQL", text, kQueryFlags, enumerator);
  if (queryResult_ != kSOk) {
    NoteFailure(queryResult_, services_->FailureDetail());
  } else {
    enumerator_ = std::move(enumerator);
    SecureEnumerator();
  }
  return queryResult_;
}

bool WmiNamespaceConnection::NextObject() {
  if (!enumerator_) return false;
  current_.reset();
  WmiObject object;
  const HResult answer = enumerator_->Next(object);
  if (answer == kSOk) {
    current_ = std::move(object);
    return true;
  }
  if (answer != kWbemSFalse) NoteFailure(answer, enumerator_->FailureDetail());
  CloseQuery();
  return false;
}

void WmiNamespaceConnection::CloseQuery() {
  current_.reset();
  enumerator_.reset();
}

void WmiNamespaceConnection::ReleaseServices() {
  CloseQuery();
  services_.reset();
  identity_.reset();
  servicesSecurityResult_ = -1;
  enumeratorSecurityResult_ = -1;
  queryResult_ = -1;
  connectResult_ = -1;
}

void WmiNamespaceConnection::Release() {
  ReleaseServices();
  path_.clear();
  log_.Clear();
}

}  // namespace qv
