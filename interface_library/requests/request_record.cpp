#include "interface_library/requests/request_record.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "common/base/fixed_text.h"
#include "interface_library/requests/com_state.h"
#include "interface_library/requests/hresult_text.h"
#include "interface_library/wmi/wmi_class_definition.h"
#include "interface_library/wmi/wmi_provider.h"
#include "interface_library/requests/wmi_session.h"

namespace qv {

namespace {

constexpr uint32_t kLogStep = 128;

// The characters in use in the library's log (up to its terminator).
size_t LogLength(const WMI_Interface& request) {
  if (request.log == nullptr) return 0;
  size_t length = 0;
  while (length < request.logCapacity && request.log[length] != u'\0') ++length;
  return length;
}

void FreeVariants(Variant*& values, int32_t& count) {
  if (values != nullptr) {
    for (int32_t i = 0; i < count; ++i) VariantClear(values[i]);
    std::free(values);
  }
  values = nullptr;
  count = 0;
}

// The record's texts and handed-over buffers (CleanMemory's first step).
void ReleaseRequestTexts(WMI_Interface& r) {
  if ((r.ownership & kOwnsQueryText) != 0) {
    FreeWideText(r.queryOrPath);
    r.queryOrPath = nullptr;
    r.ownership &= ~kOwnsQueryText;
  }
  if ((r.ownership & kOwnsValues) != 0) {
    FreeVariants(r.values, r.valueCount);
    r.ownership &= ~kOwnsValues;
  }
  if ((r.ownership & kOwnsSecondValues) != 0) {
    FreeVariants(r.secondValues, r.secondCount);
    r.ownership &= ~kOwnsSecondValues;
  }
  FreeResultList(r.results);
  if ((r.ownership & kLibraryLog) != 0) FreeWideText(r.log);
  r.log = nullptr;
  r.logCapacity = 0;
  r.ownership &= ~kLibraryLog;
  if ((r.ownership & kLibraryOutParameters) != 0) {
    FreeWideText(r.outParameters);
    r.outParameters = nullptr;
    r.ownership &= ~kLibraryOutParameters;
  }
}

// The locator slot holds the shared locator through a pointer of its own.
using LocatorHolder = std::shared_ptr<WmiProvider>;

}  // namespace

size_t BoundedWideLength(const char16_t* text, size_t limit) {
  if (text == nullptr) return 0;
  size_t length = 0;
  while (length <= limit && text[length] != u'\0') ++length;
  return length;
}

std::optional<std::string> RequestBeyondLimits(const WMI_Interface& request) {
  if (BoundedWideLength(request.namespacePath, kMaxNamespaceLength) > kMaxNamespaceLength) {
    return fmt::format("Refused: the namespace path is longer than {} characters", kMaxNamespaceLength);
  }
  if (BoundedWideLength(request.user, kMaxCredentialLength) > kMaxCredentialLength) {
    return fmt::format("Refused: the user name has {} or more characters", kMaxCredentialLength + 1);
  }
  if (BoundedWideLength(request.password, kMaxCredentialLength) > kMaxCredentialLength) {
    return fmt::format("Refused: the password has {} or more characters", kMaxCredentialLength + 1);
  }
  return std::nullopt;
}

bool AppendRequestLog(WMI_Interface& request, std::u16string_view note) {
  if (request.logging == 0) return true;
  if ((request.ownership & kLibraryLog) == 0) {
    // Only a log of the library's own is written to or grown.
    request.log = nullptr;
    request.logCapacity = 0;
  }
  const size_t used = LogLength(request);
  const size_t needed = used + note.size() + 2 + 1;  // the note, "\r\n", the terminator
  size_t capacity = request.log == nullptr ? kLogStep : request.logCapacity;
  if (needed > capacity) capacity += note.size() + 2 + kLogStep;
  if (capacity > UINT32_MAX) return false;
  char16_t* log = request.log;
  if (log == nullptr || capacity != request.logCapacity) {
    log = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
    if (log == nullptr) return false;
    if (used > 0) std::memcpy(log, request.log, used * sizeof(char16_t));
    if (request.log != nullptr) std::free(request.log);
  }
  std::memcpy(log + used, note.data(), note.size() * sizeof(char16_t));
  log[used + note.size()] = u'\r';
  log[used + note.size() + 1] = u'\n';
  log[used + note.size() + 2] = u'\0';
  request.log = log;
  request.logCapacity = static_cast<uint32_t>(capacity);
  request.ownership |= kLibraryLog;
  return true;
}

bool AppendRequestLog(WMI_Interface& request, std::string_view note) {
  if (request.logging == 0) return true;
  return AppendRequestLog(request, std::u16string_view(Utf8ToUtf16(note)));
}

bool AppendRequestLogCode(WMI_Interface& request, std::string_view text, int32_t code) {
  if (request.logging == 0) return true;
  return AppendRequestLog(request, std::string_view(fmt::format("{}: {}", text, code)));
}

bool AppendRequestError(WMI_Interface& request, int32_t hr) {
  if (request.logging == 0) return true;
  std::string line = WmiErrorLine(hr, WmiLogKind::kRequest);
  line.resize(line.size() - 2);  // AppendRequestLog ends the note
  return AppendRequestLog(request, std::string_view(line));
}

bool SetRequestLogText(WMI_Interface& request, std::string_view text) {
  if ((request.ownership & kLibraryLog) != 0) FreeWideText(request.log);
  request.log = nullptr;
  request.logCapacity = 0;
  request.ownership &= ~kLibraryLog;
  if (text.empty()) return true;
  const std::u16string wide = Utf8ToUtf16(text);
  if (wide.size() + 1 > UINT32_MAX) return false;
  request.log = AllocWideText(wide);
  if (request.log == nullptr) return false;
  request.logCapacity = static_cast<uint32_t>(wide.size() + 1);
  request.ownership |= kLibraryLog;
  return true;
}

bool PushResultNode(ResultNode*& list, std::string_view text) {
  auto* node = static_cast<ResultNode*>(std::malloc(sizeof(ResultNode)));
  if (node == nullptr) return false;
  node->text = static_cast<char*>(std::malloc(text.size() + 1));
  if (node->text == nullptr) {
    std::free(node);
    return false;
  }
  if (!text.empty()) std::memcpy(node->text, text.data(), text.size());
  node->text[text.size()] = '\0';
  node->next = list;
  list = node;
  return true;
}

void FreeResultList(ResultNode*& list) {
  while (list != nullptr) {
    ResultNode* next = list->next;
    std::free(list->text);
    std::free(list);
    list = next;
  }
}

int32_t CheckAccessCode(WMI_Interface& request) {
  request.state &= ~kStateAccessAccepted;
  if (request.accessText == nullptr) return -2;
  // Compared up to the first difference, so a shorter buffer is never read
  // past its terminator.
  for (size_t i = 0; i < std::size(kAccessText); ++i) {
    if (request.accessText[i] != kAccessText[i]) return -1;
  }
  ReleaseRequest(&request, false, false);
  request.state |= kStateAccessAccepted;
  if ((request.state & kStateComInitialised) != 0) return 1;
  request.result = CoInitializeEx(request.apartmentThreaded != 0 ? ComApartment::kApartmentThreaded
                                                                 : ComApartment::kMultiThreaded);
  if (request.result == kSFalse) {
    request.comInitialisedBefore = 1;
  } else if (request.result != kSOk) {
    AppendRequestError(request, request.result);
    return -1;
  }
  request.state |= kStateComInitialised;
  return 1;
}

WmiSession* RequestSession(const WMI_Interface& request) { return static_cast<WmiSession*>(request.session); }

void SetRequestSession(WMI_Interface& request, std::unique_ptr<WmiSession> session) {
  delete RequestSession(request);  // its destructor releases it
  request.session = session.release();
}

WmiProvider* RequestLocator(const WMI_Interface& request) {
  const auto* holder = static_cast<const LocatorHolder*>(request.locator);
  return holder == nullptr ? nullptr : holder->get();
}

void SetRequestLocator(WMI_Interface& request, std::shared_ptr<WmiProvider> locator) {
  delete static_cast<LocatorHolder*>(request.locator);
  request.locator = nullptr;
  if (locator) request.locator = new LocatorHolder(std::move(locator));
}

WmiConnection* RequestServices(const WMI_Interface& request) {
  return static_cast<WmiConnection*>(request.services);
}

void SetRequestServices(WMI_Interface& request, std::unique_ptr<WmiConnection> services) {
  delete RequestServices(request);
  request.services = services.release();
}

WmiClassDefinition* RequestClassObject(const WMI_Interface& request) {
  return static_cast<WmiClassDefinition*>(request.classObject);
}

void SetRequestClassObject(WMI_Interface& request, std::unique_ptr<WmiClassDefinition> classObject) {
  delete RequestClassObject(request);
  request.classObject = classObject.release();
}

WmiIdentity* RequestIdentity(const WMI_Interface& request) { return static_cast<WmiIdentity*>(request.identity); }

void SetRequestIdentity(WMI_Interface& request, std::unique_ptr<WmiIdentity> identity) {
  delete RequestIdentity(request);
  request.identity = identity.release();
}

void ReleaseRequestObjects(WMI_Interface& request) {
  SetRequestSession(request, nullptr);
  SetRequestLocator(request, nullptr);
  SetRequestServices(request, nullptr);
  delete static_cast<WmiEnumerator*>(request.enumerator);
  request.enumerator = nullptr;
  SetRequestClassObject(request, nullptr);
  SetRequestIdentity(request, nullptr);
  request.state &= ~(kStateConnected | kStateSecuritySet);
}

void UninitialiseRequestCom(WMI_Interface& request) {
  if ((request.state & kStateComInitialised) != 0 && request.comInitialisedBefore == 0) {
    CoUninitialize();
    request.state &= ~kStateComInitialised;
  }
}

int32_t ReleaseRequest(WMI_Interface* request, bool releaseComObjects, bool uninitialiseCom) {
  if (request == nullptr) return 1;
  WMI_Interface& r = *request;
  int32_t answer = 1;
  try {
    ReleaseRequestTexts(r);
  } catch (...) {
    answer = -1;
  }
  if (releaseComObjects) {
    try {
      ReleaseRequestObjects(r);
    } catch (...) {
      answer -= 4;
    }
  }
  if (uninitialiseCom) UninitialiseRequestCom(r);
  return answer;
}

}  // namespace qv
