#include "common/connectors/service_definitions.h"

namespace qv {

ServiceDefinition SetupServiceDefinition(SetupService which, const std::string& programFolder,
                                         const ServiceRunAs& runAs) {
  ServiceDefinition definition;
  if (which == SetupService::kEngine) {
    definition.name = kEngineServiceName;
    definition.displayName = "Quorvantis Engine";
    definition.programPath = programFolder + "mosswick";
    definition.startMode = ServiceStartMode::kManual;
    definition.account = runAs.systemAccount ? std::string() : runAs.account;
  } else {
    definition.name = kControlServiceName;
    definition.displayName = "Quorvantis Service Control";
    definition.programPath = programFolder + "hallowet";
    definition.startMode = ServiceStartMode::kAuto;
  }
  return definition;
}

std::optional<SetupService> SetupServiceOfWord(std::string_view word) {
  if (word == "engine") return SetupService::kEngine;
  if (word == "control") return SetupService::kControl;
  return std::nullopt;
}

}  // namespace qv
