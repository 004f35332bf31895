// The two services of the system as they are installed on this machine: the
// engine service ("QuorvantisEngine2", mosswick, started on demand, as the
// chosen account) and the control service ("QuorvantisController2",
// hallowet, automatic, as root), each run from the program folder. The setup
// wizard and quorvantis-admin install them from these definitions, so that
// an elevated helper never takes a program path from its caller.
//
// Plain functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/service_manager.h"

namespace qv {

enum class SetupService { kEngine, kControl };

// "Run as" of the engine service.
struct ServiceRunAs {
  bool systemAccount = false;  // "Local System account": root
  std::string account;         // "Specified account": the engine unit's user
};

// The service as installed; `programFolder` ends with "/".
ServiceDefinition SetupServiceDefinition(SetupService which, const std::string& programFolder,
                                         const ServiceRunAs& runAs);

// The service of a quorvantis-admin word ("engine", "control"; see
// ServiceWord); nullopt for any other word.
std::optional<SetupService> SetupServiceOfWord(std::string_view word);

}  // namespace qv
