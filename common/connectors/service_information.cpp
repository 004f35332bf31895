#include "common/connectors/service_information.h"

#include <charconv>
#include <mutex>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/base/system_texts.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"

namespace qv {
namespace {

constexpr std::string_view kReturnValue = "ReturnValue = ";

std::u16string Wide(const std::string& text, size_t limit) {
  std::u16string wide = Utf8ToUtf16(text);
  if (wide.size() > limit) wide.resize(limit);
  return wide;
}

std::string Narrow(const char16_t* text) { return text == nullptr ? std::string() : Utf16ToUtf8(WideTextView(text)); }

// The number after "ReturnValue = ".
std::string CodeAfter(const std::string& outcome) {
  const size_t at = outcome.find(kReturnValue);
  size_t end = at + kReturnValue.size();
  while (end < outcome.size() && ((outcome[end] >= '0' && outcome[end] <= '9') || (end == at + kReturnValue.size() &&
                                                                                    outcome[end] == '-'))) {
    ++end;
  }
  return outcome.substr(at + kReturnValue.size(), end - at - kReturnValue.size());
}

}  // namespace

ServiceInformation::ServiceInformation(std::string programFolder, uint32_t versionWord, bool pollingEnabled,
                                       ServiceInformationOptions options)
    : versionWord_(versionWord),
      programFolder_(std::move(programFolder)),
      syncOptions_(std::move(options.sync)),
      aclLibrary_(options.aclLibrary.value_or(syncOptions_.library)) {
  ServiceStateOptions stateOptions;
  stateOptions.serviceLock = &serviceLock_;
  stateOptions.sync = syncOptions_;
  control_ = std::make_unique<ServiceState>(kControlServiceName, versionWord, pollingEnabled, stateOptions);
  engine_ = std::make_unique<ServiceState>(kEngineServiceName, versionWord, pollingEnabled, stateOptions);
  control_->programFile = "hallowet";
  control_->displayName = "Quorvantis Service Control";
  engine_->programFile = "mosswick";
  engine_->displayName = "Quorvantis Engine";
}

ServiceInformation::~ServiceInformation() {
  control_.reset();
  engine_.reset();
}

ServiceState& ServiceInformation::State(int which) { return which == 0 ? *control_ : *engine_; }

void ServiceInformation::Refresh(int which, bool pollNow) {
  if (which != 1) control_->Refresh(pollNow);
  if (which != 0) engine_->Refresh(pollNow);
}

void ServiceInformation::SetServerName(const std::string& name, int which) {
  if (which != 1) control_->SetServer(name);
  if (which != 0) engine_->SetServer(name);
}

bool ServiceInformation::HasPolledBoth() {
  return control_->LastPollTime() != DateTime() && engine_->LastPollTime() != DateTime();
}

bool ServiceInformation::IsEngineRunning() { return engine_->State() == 7; }

bool ServiceInformation::AreBothInstalled() { return control_->State() != 0 && engine_->State() != 0; }

bool ServiceInformation::IsControlInstalled() { return control_->State() != 0; }

bool ServiceInformation::HasEngineError() {
  return control_->State() != 0 && engine_->State() != 0 && !engine_->ErrorText().empty();
}

int ServiceInformation::CombinedImageIndex() {
  const int engine = engine_->ImageIndex();
  if (engine == 17 && engine_->State() == 1) return control_->ImageIndex();
  return engine;
}

bool ServiceInformation::PolledSince(DateTime time) {
  return time < control_->LastPollTime() || time < engine_->LastPollTime();
}

void ServiceInformation::BeginAction() {
  message_.clear();
  lastAnswer_ = 0;
}

void ServiceInformation::Note(int answer, const std::string& message) {
  if (answer != 0 && lastAnswer_ == 0) lastAnswer_ = answer;
  if (message.empty()) return;
  message_ += (message_.empty() ? "" : " ") + message;
}

int ServiceInformation::InstallServices(int which, const std::string& account, const std::string& password,
                                        bool grantRight) {
  BeginAction();
  RunAction(Action::kInstall, *control_, false, "", "", false);
  RunAction(Action::kInstall, *engine_, true, account, password, grantRight);
  Refresh(which, true);
  return 1;
}

int ServiceInformation::RemoveServices(int which) {
  BeginAction();
  RunAction(Action::kRemove, *control_, false, "", "", false);
  RunAction(Action::kRemove, *engine_, true, "", "", false);
  Refresh(which, true);
  return 1;
}

int ServiceInformation::StartServices(int which) {
  BeginAction();
  if (which != 1) RunAction(Action::kStart, *control_, false, "", "", false);
  if (which != 0) RunAction(Action::kStart, *engine_, true, "", "", false);
  Refresh(which, true);
  return 1;
}

int ServiceInformation::StopServices(int which) {
  BeginAction();
  if (which != 1) RunAction(Action::kStop, *control_, false, "", "", false);
  if (which != 0) RunAction(Action::kStop, *engine_, true, "", "", false);
  Refresh(which, true);
  return 1;
}

int ServiceInformation::RunAction(Action action, ServiceState& state, bool engine, const std::string& account,
                                  const std::string& password, bool grantRight) {
  std::lock_guard<OrderedMutex> hold(serviceLock_);
  int answer = 0;
  if (action == Action::kInstall) {
    try {
      answer = Act(action, state, engine, account, password, grantRight);
      state.Refresh(false);
    } catch (...) {
      answer = -9999;
    }
  } else {
    answer = Act(action, state, engine, account, password, grantRight);
  }
  Note(answer, {});
  return answer;
}

// Runs with the service lock held.
int ServiceInformation::Act(Action action, ServiceState& state, bool engine, const std::string& account,
                            const std::string& password, bool grantRight) {
  if (state.Server() != ".") return -2;
  LaunchWMIControlFn launch = nullptr;
  QueryWMIFn query = nullptr;
  CleanMemoryFn clean = nullptr;
  LibraryHandle library = BindWmiInterface(&launch, &query, &clean, syncOptions_.library);
  if (library == nullptr) return -1;

  char16_t accessText[15] = {};
  std::char_traits<char16_t>::copy(accessText, kAccessText, 15);
  const std::string server = state.Server();
  const std::u16string namespacePath = Wide("\\\\" + server + "\\root\\cimv2", 1023);
  WMI_Interface request{};
  request.osVersion = static_cast<uint16_t>(versionWord_);
  request.accessText = accessText;
  request.apartmentThreaded = 1;
  // The log is the outcome's fall-back text ("Not found" and the failing
  // step); the library never writes a password into it.
  request.logging = 1;
  request.namespacePath = namespacePath.c_str();

  std::vector<Variant> values(6, Variant{});
  std::u16string programPath;
  std::string installAccount = account;
  if (action == Action::kInstall) {
    if (!installAccount.empty() && installAccount.find('\\') == std::string::npos) installAccount = ".\\" + installAccount;
    request.operation = 15;
    request.valueCount = 5;
    MakeVariantText(values[0], Utf8ToUtf16(state.ServiceName()));
    MakeVariantText(values[1], Utf8ToUtf16(state.displayName));
    values[2] = VariantOfInt32(engine ? 4 : 3);
    values[3] = VariantOfInt32(0);
    MakeVariantText(values[4], Utf8ToUtf16(installAccount));
    MakeVariantText(values[5], Utf8ToUtf16(password));
    programPath = Wide(programFolder_ + state.programFile, 255);
    request.queryOrPath = programPath.c_str();
  } else {
    const char16_t* method = action == Action::kRemove ? u"Delete"
                             : action == Action::kStart ? u"StartService"
                                                        : u"StopService";
    request.operation = 20;
    request.valueCount = 4;
    MakeVariantText(values[0], method);
    MakeVariantText(values[1], u"Win32_BaseService");
    MakeVariantText(values[2], Utf8ToUtf16("\\\\" + server + "\\root\\cimv2:Win32_BaseService.Name=\"" +
                                           state.ServiceName() + "\""));
    values[3] = VariantOfInt32(0);
  }
  request.values = values.data();
  launch(&request);

  const std::string outcome = request.outParameters != nullptr ? Narrow(request.outParameters) : Narrow(request.log);
  std::string message;
  if (outcome.find("ReturnValue = 0") == std::string::npos) {
    if (outcome.find(kReturnValue) != std::string::npos) {
      const std::string code = CodeAfter(outcome);
      const std::string& name = state.displayName;
      switch (action) {
        case Action::kInstall:
          if (code == "22") {
            message = "Could not install the " + name +
                      ". Username and/or password could not be used to install service. Errorcode #" + code;
          } else if (code == "23") {
            message = "Could not install the " + name + ". The service is already present. Errorcode #" + code;
          } else {
            message = "Could not install the " + name + ". Errorcode #" + code;
          }
          break;
        case Action::kRemove: message = "Could not remove service. Errorcode #" + code; break;
        case Action::kStart:
          message = code == "10" ? "Already running" : "Could not start service. Errorcode #" + code;
          break;
        case Action::kStop:
          message = code == "5" ? "Cannot stop the service because it's either stopped or trying to start"
                                : "Could not stop service. Errorcode #" + code;
          break;
      }
    } else if (outcome.find("Not found") != std::string::npos) {
      message = action == Action::kInstall ? state.displayName + " not found" : "Service not found";
    } else {
      message = !outcome.empty() ? outcome : SystemTools::HResultText(static_cast<uint32_t>(request.result));
    }
  } else if (action == Action::kInstall && engine && !account.empty() && grantRight) {
    ModifyACLFn modifyAcl = nullptr;
    if (LibraryHandle acl = BindAclInterface(&modifyAcl, aclLibrary_); acl != nullptr) {
      modifyAcl(u".", account.c_str());
      UnbindAclInterface(acl);
    }
  }
  clean(&request, 1, 1);
  UnbindWmiInterface(library);
  request.values = nullptr;
  for (Variant& value : values) VariantClear(value);
  Note(0, message);
  return 0;
}

std::string ServiceStatusLineOf(const ServiceLineFacts& control, const ServiceLineFacts& engine, bool detailed) {
  std::string line;
  const bool controlInstalled = control.state != 0;
  const bool engineInstalled = engine.state != 0;
  if (controlInstalled && engineInstalled) {
    line = ServiceState::StateTextOf(engine.state) + ". ";
    if (detailed) {
      if (control.state != 7) line += "*Control service is not running. ";
      if (control.startMode != 3) line += "Service run-as mode '" + ServiceState::StartModeTextOf(control.startMode) + "'. ";
    }
  } else if (controlInstalled) {
    line = "Error - Not installed correctly. ";
  } else if (engineInstalled) {
    // The state text stands alone here, as the console has always shown it.
    line = ServiceState::StateTextOf(engine.state);
    if (detailed) line += "*Control service is not running. ";
  } else {
    // F11 opens the console's service installation.
    line = "Not installed. ";
    if (detailed) line += "Press F11 to launch the service management control. ";
  }
  if (detailed) {
    if (!control.errorText.empty()) line += "*Control service error (" + control.errorText + "). ";
    if (!engine.errorText.empty()) line += "*Scan service error (" + engine.errorText + "). ";
  } else if (!control.errorText.empty() || !engine.errorText.empty()) {
    line += "Error. ";
  }
  return line;
}

std::string ServiceStatusLine(ServiceInformation& information, bool detailed) {
  ServiceState& control = information.State(0);
  ServiceState& engine = information.State(1);
  return ServiceStatusLineOf({control.State(), control.StartMode(), control.ErrorText()},
                             {engine.State(), engine.StartMode(), engine.ErrorText()}, detailed);
}

}  // namespace qv
