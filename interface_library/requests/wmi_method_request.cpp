#include "interface_library/requests/wmi_method_request.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/base/fixed_text.h"
#include "interface_library/requests/com_state.h"
#include "interface_library/requests/request_record.h"
#include "interface_library/requests/variant_value.h"
#include "interface_library/wmi/wmi_class_definition.h"
#include "interface_library/providers/wmi_locator.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"
#include "interface_library/wmi/wmi_provider.h"

namespace qv {

namespace {

// Below this version word (5.1) a target is connected without the
// maximum-wait flag.
constexpr uint16_t kFirstMaxWaitVersion = 0x5010;

// Service type 16: a service in a process of its own; error control 0:
// errors are ignored.
constexpr int32_t kOwnProcessService = 16;
constexpr int32_t kIgnoreErrors = 0;

bool Given(const char16_t* text) { return text != nullptr && text[0] != u'\0'; }

std::string Utf8(const char16_t* text) { return Utf16ToUtf8(WideTextView(text)); }

// Notes the error text of `hr` and the provider's detail of it.
void NoteFailure(WMI_Interface& request, HResult hr, const std::string& detail) {
  AppendRequestError(request, hr);
  if (!detail.empty()) AppendRequestLog(request, std::string_view(detail));
}

// A failed connect or call security: the objects and the COM initialisation
// go, the log stays for the caller to read.
void DropConnection(WMI_Interface& request) {
  ReleaseRequestObjects(request);
  UninitialiseRequestCom(request);
}

// The StartMode text of a start type; nullopt passes none.
std::optional<std::u16string_view> StartModeText(const Variant& startType) {
  if (startType.type != kVariantInt32) return std::nullopt;
  switch (startType.int32Value) {
    case 1: return u"Boot";
    case 2: return u"System";
    case 0:
    case 3: return u"Automatic";
    case 4: return u"Manual";
    case 5: return u"Disabled";
    default: return std::nullopt;
  }
}

// The text of a value cut to `limit` characters; empty for anything but a
// text.
std::string CutText(const Variant& value, size_t limit) {
  if (value.type != kVariantText) return {};
  return Utf16ToUtf8(WideTextView(value.text).substr(0, limit));
}

// The library's own values of one method call: in the record for the call,
// released afterwards, and the caller's array and count back in the record
// whatever happens in between.
class LibraryValues {
 public:
  explicit LibraryValues(WMI_Interface& request)
      : request_(request), callerValues_(request.values), callerCount_(request.valueCount) {
    request.values = nullptr;
    request.valueCount = 0;
  }
  ~LibraryValues() {
    for (Variant& value : values_) VariantClear(value);
    request_.values = callerValues_;
    request_.valueCount = callerCount_;
  }
  LibraryValues(const LibraryValues&) = delete;
  LibraryValues& operator=(const LibraryValues&) = delete;

  // A new empty value at the end.
  Variant& Add() { return values_.emplace_back(Variant{}); }
  void Drop(size_t count) {
    while (count-- > 0 && !values_.empty()) {
      VariantClear(values_.back());
      values_.pop_back();
    }
  }
  // Puts the values into the record (none: no array).
  void Publish() {
    request_.values = values_.empty() ? nullptr : values_.data();
    request_.valueCount = static_cast<int32_t>(values_.size());
  }

 private:
  WMI_Interface& request_;
  Variant* callerValues_;
  int32_t callerCount_;
  std::vector<Variant> values_;
};

// Operation 20: method, class and object path, then name and value pairs.
int32_t RunMethod(WMI_Interface& request) {
  const Variant* given = request.values;
  const int32_t count = given == nullptr ? 0 : request.valueCount;
  if (count < 4) return -4;
  if (std::optional<std::string> reason = RequestBeyondLimits(request)) {
    AppendRequestLog(request, std::string_view(*reason));
    return kRequestBeyondLimits;
  }
  const int32_t parameters = (count - 4) / 2;
  if (parameters > kMaxMethodParameters) {
    AppendRequestLog(request, std::string_view(fmt::format("Refused: more than {} method parameters",
                                                           kMaxMethodParameters)));
    return kRequestBeyondLimits;
  }
  std::vector<std::string> names;
  for (int32_t i = 0; i < parameters; ++i) {
    const Variant& name = given[4 + 2 * i];
    const std::u16string_view text = name.type == kVariantText ? WideTextView(name.text) : std::u16string_view();
    if (text.size() > kMaxParameterNameLength) {
      AppendRequestLog(request, std::string_view(fmt::format("Refused: a parameter name has {} or more characters",
                                                             kMaxParameterNameLength + 1)));
      return kRequestBeyondLimits;
    }
    names.push_back(Utf16ToUtf8(text));
  }
  const std::string method = CutText(given[0], kMethodNameCut);
  const std::string className = CutText(given[1], kMethodNameCut);
  const std::string objectPath = CutText(given[2], kMethodNameCut);

  LibraryValues values(request);
  for (int32_t i = 0; i < parameters; ++i) VariantCopy(values.Add(), given[5 + 2 * i]);
  values.Publish();
  AppendRequestLog(request, std::string_view("ExecuteWMIMethod"));
  ExecuteWMIMethod(request, method, className, objectPath, names);
  return 1;
}

}  // namespace

HResult OpenRequestConnection(WMI_Interface& request) {
  AppendRequestLog(request, std::string_view("CreateWMIConnection"));
  if ((request.state & kStateComInitialised) == 0) {
    AppendRequestLog(request, std::string_view("WMI not initialized"));
    return kEFail;
  }
  if ((request.state & kStateConnected) != 0) {
    AppendRequestLog(request, std::string_view("Server connection already open"));
    return kSOk;
  }
  if ((request.state & kStateSecuritySet) != 0) {
    AppendRequestLog(request, std::string_view("Note: Init skipped"));
  } else {
    request.result = CoInitializeSecurity();
    if (request.result == kRpcETooLate) {
      AppendRequestLog(request, std::string_view("Note: Security already set"));
      request.result = kSOk;
    } else if (request.result < 0) {
      AppendRequestLog(request, std::string_view("Security Initialize Error"));
      AppendRequestError(request, request.result);
    } else {
      request.state |= kStateSecuritySet;
    }
  }

  SetRequestLocator(request, CreateWmiLocator());
  request.result = RequestLocator(request) != nullptr ? kSOk : kEFail;
  if (request.result < 0) {
    AppendRequestError(request, request.result);
    return request.result;
  }

  const bool hasUser = Given(request.user);
  std::optional<std::string> user;
  std::optional<std::string> password;
  if (hasUser) {
    user = Utf8(request.user);
    AppendRequestLog(request, std::string_view(*user));
  }
  if (request.password != nullptr) password = Utf8(request.password);
  std::int32_t flags = 0;
  if (request.osVersion < kFirstMaxWaitVersion) {
    AppendRequestLog(request, std::string_view("[W2K or lower]"));
  } else {
    AppendRequestLog(request, std::string_view("[XP or better]"));
    flags = kWbemFlagConnectUseMaxWait;
  }

  std::unique_ptr<WmiConnection> services;
  std::string detail;
  request.result =
      RequestLocator(request)->ConnectServer(Utf8(request.namespacePath), user, password, flags, services, detail);
  if (request.result < 0) {
    NoteFailure(request, request.result, detail);
    DropConnection(request);
    return request.result;
  }
  SetRequestServices(request, std::move(services));
  AppendRequestLog(request, std::string_view("Server connected"));

  if (RequestIdentity(request) == nullptr && hasUser) {
    auto identity = std::make_unique<WmiIdentity>();
    const size_t backslash = user->find('\\');
    if (backslash == std::string::npos) {
      identity->user = *user;
    } else {
      identity->domain = user->substr(0, backslash);
      identity->user = user->substr(backslash + 1);
    }
    identity->password = password.value_or(std::string());
    SetRequestIdentity(request, std::move(identity));
  }
  request.result = RequestServices(request)->SetCallSecurity(RequestIdentity(request));
  if (request.result < 0) {
    AppendRequestLog(request, std::string_view("Connection refused"));
    DropConnection(request);
    return request.result;
  }
  request.state |= kStateConnected;
  AppendRequestLog(request, std::string_view("Connection authorized"));
  return request.result;
}

HResult ExecuteWMIMethod(WMI_Interface& request, std::string_view method, std::string_view className,
                         std::string_view objectPath, std::span<const std::string> names) {
  const int32_t access = CheckAccessCode(request);
  if (access < 0) {
    AppendRequestLog(request, std::string_view("Init failure"));
    return access;
  }
  AppendRequestLog(request, std::string_view("Create"));
  HResult hr = OpenRequestConnection(request);
  if (hr < 0) {
    AppendRequestLog(request, std::string_view("Could not create WMI connection"));
    return hr;
  }
  WmiConnection& services = *RequestServices(request);
  std::optional<WmiObject> outParameters;

  auto definition = std::make_unique<WmiClassDefinition>();
  hr = services.GetObject(className, *definition);
  if (hr < 0) {
    AppendRequestLog(request, std::string_view("GetObject: Failure"));
  } else {
    SetRequestClassObject(request, std::move(definition));
    const WmiMethodDefinition* signature = RequestClassObject(request)->FindMethod(method);
    if (signature == nullptr) {
      hr = kWbemENotFound;
      AppendRequestLog(request, std::string_view("GetMethod: Failure"));
    } else {
      std::optional<WmiObject> inParameters;
      if (signature->HasInSignature()) {
        inParameters = signature->SpawnInParameters();
        for (int32_t i = 0; i < request.valueCount && hr >= 0; ++i) {
          const std::optional<WmiValue> value = WmiValueOfVariant(request.values[i]);
          const std::string& name = static_cast<size_t>(i) < names.size() ? names[static_cast<size_t>(i)] : "";
          hr = value ? inParameters->Put(name, *value) : kWbemETypeMismatch;
        }
        if (hr < 0) {
          AppendRequestLog(request, std::string_view("Paramsetup: Failure"));
          AppendRequestError(request, hr);
        }
      }
      if (hr >= 0) {
        WmiObject out;
        hr = services.ExecMethod(objectPath, method, inParameters ? &*inParameters : nullptr, out);
        if (hr < 0) {
          AppendRequestLog(request, std::string_view("ExecMethod: Failure"));
          NoteFailure(request, hr, services.FailureDetail());
        } else {
          outParameters = std::move(out);
        }
      }
    }
  }
  request.result = hr;

  if (outParameters) {
    char16_t* text = AllocWideText(Utf8ToUtf16(RenderWmiObjectText(*outParameters)));
    if (text != nullptr) {
      if ((request.ownership & kLibraryOutParameters) != 0) FreeWideText(request.outParameters);
      request.outParameters = text;
      request.ownership |= kLibraryOutParameters;
    }
  }
  SetRequestClassObject(request, nullptr);
  return hr;
}

int32_t CreateRemoteService(WMI_Interface& request) {
  if (request.queryOrPath == nullptr || request.namespacePath == nullptr || request.values == nullptr) return -1;
  const Variant* given = request.values;
  const Variant& account = given[4];
  const Variant& password = given[5];
  const bool underAccount = account.type == kVariantText && Given(account.text) &&
                            password.type == kVariantText && Given(password.text);

  static const std::vector<std::string> kNames = {"Name",         "DisplayName",     "PathName",
                                                   "ServiceType",  "ErrorControl",    "StartMode",
                                                   "DesktopInteract", "StartName",    "StartPassword"};
  LibraryValues values(request);
  VariantCopy(values.Add(), given[0]);
  VariantCopy(values.Add(), given[1]);
  MakeVariantText(values.Add(), WideTextView(request.queryOrPath));
  values.Add() = VariantOfInt32(kOwnProcessService);
  values.Add() = VariantOfInt32(kIgnoreErrors);
  Variant& startMode = values.Add();
  if (const auto text = StartModeText(given[2])) MakeVariantText(startMode, *text);
  values.Add() = VariantOfBool(false);
  VariantCopy(values.Add(), account);
  VariantCopy(values.Add(), password);
  if (!underAccount) values.Drop(2);
  values.Publish();

  const std::string objectPath = Utf8(request.namespacePath) + ":Win32_BaseService";
  ExecuteWMIMethod(request, "Create", "Win32_BaseService", objectPath, kNames);
  return 1;
}

int32_t LaunchWMIControlRequest(WMI_Interface& request) {
  const int32_t access = CheckAccessCode(request);
  if (access < 0) {
    AppendRequestLog(request, std::string_view("Error: Init failure"));
    return access;
  }
  switch (request.operation) {
    case 15: {
      if (request.valueCount != 5) return -3;
      std::optional<std::string> reason = RequestBeyondLimits(request);
      if (!reason && BoundedWideLength(request.queryOrPath, kMaxExecutablePathLength) > kMaxExecutablePathLength) {
        reason = fmt::format("Refused: the executable path is longer than {} characters", kMaxExecutablePathLength);
      }
      if (reason) {
        AppendRequestLog(request, std::string_view(*reason));
        return kRequestBeyondLimits;
      }
      return CreateRemoteService(request);
    }
    case 20: return RunMethod(request);
    default: return -1;
  }
}

}  // namespace qv
