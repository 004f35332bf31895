#include "interface_library/requests/wmi_session.h"

#include <exception>
#include <new>
#include <utility>

#include "interface_library/requests/com_state.h"
#include "interface_library/requests/request_record.h"
#include "interface_library/providers/wmi_locator.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"

namespace qv {

WmiSession::WmiSession(bool apartmentThreaded, bool legacy) : legacy_(legacy), apartmentThreaded_(apartmentThreaded) {}

WmiSession::~WmiSession() { Release(); }

void WmiSession::SetCredentials(std::optional<std::string> user, std::optional<std::string> password) {
  user_ = std::move(user);
  password_ = std::move(password);
}

bool WmiSession::Initialise() {
  try {
    return InitialiseCom() && InitialiseSecurity() && CreateLocator();
  } catch (const std::exception&) {
    log_.Note("Critical initialization error!");
    return false;
  }
}

bool WmiSession::InitialiseCom() {
  if (comResult_ != -1) return comResult_ == kSOk;
  const HResult answer =
      CoInitializeEx(apartmentThreaded_ ? ComApartment::kApartmentThreaded : ComApartment::kMultiThreaded);
  if (answer == kSOk || answer == kSFalse) {
    ++comInitialisations_;
    comResult_ = kSOk;
    if (answer == kSFalse) log_.Note("COM interface already initialized!");
    return true;
  }
  comResult_ = answer;
  log_.NoteError(answer);
  return false;
}

bool WmiSession::InitialiseSecurity() {
  if (comResult_ != kSOk) {
    log_.Note("InitializeSecurity() skipped");
    return securityResult_ >= 0;
  }
  securityResult_ = CoInitializeSecurity();
  if (securityResult_ == kRpcETooLate) {
    log_.Note("CoInitializeSecurity has already been called.");
    securityResult_ = kSOk;
    return true;
  }
  if (securityResult_ < 0) {
    log_.NoteError(securityResult_);
    return false;
  }
  return true;
}

bool WmiSession::CreateLocator() {
  locator_ = CreateWmiLocator();
  locatorResult_ = locator_ ? kSOk : kEFail;
  if (locatorResult_ < 0) {
    log_.NoteError(locatorResult_);
    return false;
  }
  return true;
}

WmiNamespaceConnection& WmiSession::OpenNamespace(std::string_view path, bool connect) {
  auto connection = std::make_unique<WmiNamespaceConnection>(nextConnection_++, std::string(path), legacy_);
  log_.Note(path);
  WmiNamespaceConnection& opened = *connection;
  connections_.push_back(std::move(connection));
  if (locator_ && connect && opened.Connect(*locator_, user_, password_) && opened.SetIdentity(user_, password_)) {
    opened.SecureServices();
  }
  return opened;
}

WmiNamespaceConnection& WmiSession::OpenNamespaceAs(std::string_view path, const std::optional<std::string>& user) {
  auto connection = std::make_unique<WmiNamespaceConnection>(nextConnection_++, std::string(path), legacy_);
  log_.Note(path);
  WmiNamespaceConnection& opened = *connection;
  connections_.push_back(std::move(connection));
  const std::optional<std::string> password = user ? password_ : std::nullopt;
  if (locator_ && opened.Connect(*locator_, user, password) && opened.SetIdentity(user, password)) {
    opened.SecureServices();
  }
  return opened;
}

int32_t WmiSession::QueryObjects(std::string_view path, std::string_view text, bool isQuery, ResultNode*& list) {
  WmiNamespaceConnection* connection = nullptr;
  try {
    connection = &OpenNamespace(path, true);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // A machine that cannot be reached, or a query it refuses, answers its
  // failure: an answer of no objects means the query ran and found none.
  // The connection's notes of a failure (the provider's reason last) go into
  // the session's log, which the request hands back to its caller.
  if (connection->ConnectResult() < 0) {
    log_.Append(connection->Log());
    return connection->ConnectResult();
  }
  const HResult opened = connection->OpenQuery(text, !isQuery);
  if (opened < 0) log_.Append(connection->Log());
  if (opened != kSOk) return opened < 0 ? opened : 0;
  int32_t count = 0;
  while (connection->NextObject()) {
    bool listed = false;
    try {
      listed = PushResultNode(list, RenderWmiObjectText(*connection->CurrentObject()));
    } catch (const std::bad_alloc&) {
    }
    if (!listed) {
      log_.NoteCode("Error: Get WMI object failed", kWbemEOutOfMemory);
      log_.NoteError(kWbemEOutOfMemory);
      continue;
    }
    ++count;
  }
  return count;
}

void WmiSession::Release() {
  for (auto& connection : connections_) connection->Release();
  connections_.clear();
  locator_.reset();
  for (; comInitialisations_ > 0; --comInitialisations_) CoUninitialize();
  log_.Clear();
}

}  // namespace qv
