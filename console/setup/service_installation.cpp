#include "console/setup/service_installation.h"

namespace qv {

ServiceRightGrant InterfaceLibraryRightGrant(InterfaceLibraryLocation where) {
  return [where = std::move(where)](const std::string& account) -> std::optional<int> {
    ModifyACLFn modifyAcl = nullptr;
    LibraryHandle library = BindAclInterface(&modifyAcl, where);
    if (library == nullptr) return std::nullopt;
    const int answer = modifyAcl(u"", account.c_str());
    UnbindAclInterface(library);
    return answer;
  };
}

std::string ServiceOutcomeText(ServiceOutcome outcome, const std::string& reason) {
  if (!reason.empty()) return reason;
  switch (outcome) {
    case ServiceOutcome::kSuccess: return "The operation completed successfully.";
    case ServiceOutcome::kAccessDenied: return "Access is denied.";
    case ServiceOutcome::kInvalidAccount: return "The account name is invalid.";
    case ServiceOutcome::kExists: return "The specified service already exists.";
    case ServiceOutcome::kInvalidParameter: return "The parameter is incorrect.";
    case ServiceOutcome::kNotFound: return "The specified service does not exist.";
    case ServiceOutcome::kCannotStart: return "The service could not be started.";
    default: return "The service manager refused the request.";
  }
}

bool InstallServices(SetupService which, const ServiceRunAs& runAs, ServiceManager* manager,
                     const std::string& programFolder, const ServiceRightGrant& grant, const SetupLogLine& log) {
  if (manager == nullptr) {
    log("Service installation error: the service manager cannot be reached");
    return false;
  }
  const ServiceDefinition definition = SetupServiceDefinition(which, programFolder, runAs);
  const ServiceOutcome outcome = manager->Install(definition);
  if (outcome != ServiceOutcome::kSuccess) {
    log("Service installation error: " + ServiceOutcomeText(outcome, manager->LastReason()) + " (" +
        std::to_string(static_cast<int>(outcome)) + ")");
    return false;
  }
  if (which == SetupService::kEngine && !definition.account.empty() && grant) {
    if (const std::optional<int> granted = grant(definition.account)) {
      log("Assigning run-as-a-service privilege to " + definition.account + " (" + std::to_string(*granted) + ")");
    }
  }
  log("Service installed successfully");
  return true;
}

}  // namespace qv
