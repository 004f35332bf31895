// The setup wizard's own path to the two services of the system: it installs
// the engine service ("QuorvantisEngine2", mosswick, started on demand, as
// the chosen account) or the control service ("QuorvantisController2",
// hallowet, automatic, as root) on this machine through the service manager,
// and grants the engine's account the service-logon right through the
// interface library's ModifyACL.
//
// Linux services take no password and the account is a plain user name: no
// ".\" is put in front of it. Every outcome is logged, the failures with the
// reason (the manager's own reason where it has one, such as a refused
// authentication).
//
// Plain functions; they block while the manager works. One thread at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/connectors/interface_binder.h"
#include "common/connectors/service_definitions.h"
#include "platform/service_manager.h"

namespace qv {

// Grants the service-logon right to an account: nullopt when the interface
// library or its export cannot be bound, else ModifyACL's answer (0 granted,
// 13 failed).
using ServiceRightGrant = std::function<std::optional<int>(const std::string& account)>;
// The grant through the interface library found at `where`.
ServiceRightGrant InterfaceLibraryRightGrant(InterfaceLibraryLocation where = InterfaceLibraryLocation::Default());

using SetupLogLine = std::function<void(const std::string& line)>;

// The text of an install's outcome: the manager's reason when it gave one,
// else the outcome's own text.
std::string ServiceOutcomeText(ServiceOutcome outcome, const std::string& reason);

// Installs one service; true when it was installed. Logs "Service installed
// successfully" or "Service installation error: <text> (<outcome>)", and for
// the engine under a specified account "Assigning run-as-a-service privilege
// to <account> (<answer>)" when the right could be asked for. A null manager
// is logged as an error too.
bool InstallServices(SetupService which, const ServiceRunAs& runAs, ServiceManager* manager,
                     const std::string& programFolder, const ServiceRightGrant& grant, const SetupLogLine& log);

}  // namespace qv
