// The systemd backend of the service manager, for machines whose PID 1 is
// systemd. A service is a unit "<Name>.service" in the unit folder
// (/etc/systemd/system):
//
//   install  writes the unit file (temp file and rename), then
//            `systemctl daemon-reload` and, for automatic start,
//            `systemctl enable <unit>`; a timer-driven service is enabled
//            through its timer, which `systemctl start <timer>` starts;
//   remove   `systemctl disable <unit>`, `systemctl stop <unit>` when it
//            runs, deletes the file, `systemctl daemon-reload`; only units
//            whose file lies in the unit folder are removed;
//   start    `systemctl start --no-block <unit>`, so that a long cycle never
//            blocks the caller, then `systemctl start <timer>` for a
//            timer-driven service (its timer file in the unit folder);
//   stop     `systemctl stop <timer>` for a timer-driven service, then
//            `systemctl stop <unit>` while the unit runs;
//   query    `systemctl show -p LoadState,ActiveState,SubState,UnitFileState,
//            User,Description,Type <unit>`, and the same of its timer for a
//            timer-driven service: an active timer reads "Running" (the
//            service repeats), its enabled state "Auto".
//
// systemctl always runs with a fixed argument list, never through a shell.
// The unit's text comes from ServiceUnitTexts: by default one plain unit
// made from the definition (see SystemdServiceUnitText); the programs that
// ship units of their own hand in their texts.
//
// States: active "Running"; activating "Start Pending", except a oneshot
// unit running its program (sub-state "start"), which is "Running";
// deactivating "Stop Pending"; inactive and failed "Stopped". A unit that
// is not found gives no status. Start modes: enabled "Auto", disabled and
// static "Manual", masked "Disabled".
//
// Safe from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/service_manager.h"

namespace qv {

// The unit files of one service: file name ("<Name>.service", and for a
// timer-driven service "<Name>.timer") to text.
using ServiceUnitFiles = std::map<std::string, std::string>;

struct SystemdServiceManagerOptions {
  std::filesystem::path unitFolder = "/etc/systemd/system";
  // Runs systemctl (argv[0] "systemctl"); empty: RunProgram.
  std::function<Result<ProgramOutput>(const std::vector<std::string>&)> run;
  // The unit files of a service being installed; empty:
  // ShippedOrPlainUnitFiles(definition).
  std::function<ServiceUnitFiles(const ServiceDefinition&)> unitTexts;
};

// A plain unit for the definition: Description, ExecStart (the program path
// quoted as systemd reads it), User unless the system account, a stop
// timeout of kServiceStopGraceSeconds, and WantedBy multi-user.target.
// Control characters in the texts become spaces, so no text can add a line.
std::string SystemdServiceUnitText(const ServiceDefinition& definition);

// A unit text shipped with the programs, made to run the definition's
// program as its account: the first word of ExecStart becomes the program
// path (the rest of the line stays), User the account (no User line for the
// system account) and a Group line goes unless the account is the shipped
// user. Control characters in the texts become spaces.
std::string AdaptShippedUnitText(std::string_view shipped, const ServiceDefinition& definition);

// The units shipped beside the program ("<Name>.service" in its folder, and
// "<Name>.timer" when there is one), adapted to the definition; else the
// plain unit of SystemdServiceUnitText.
ServiceUnitFiles ShippedOrPlainUnitFiles(const ServiceDefinition& definition);

// The status of one `systemctl show` block (key=value lines); nullopt for
// a unit that is not found.
std::optional<ServiceStatus> ParseSystemdShow(std::string_view name, std::string_view block);

// A timer-driven service's status seen through its timer's (nullopt: the
// timer is not loaded): running while the timer is active, its start mode
// the timer's.
void MergeTimerStatus(ServiceStatus& service, const std::optional<ServiceStatus>& timer);

class SystemdServiceManager final : public ServiceManager {
 public:
  explicit SystemdServiceManager(SystemdServiceManagerOptions options = {});

  ServiceOutcome Install(const ServiceDefinition& definition) override;
  ServiceOutcome Remove(std::string_view name) override;
  ServiceOutcome Start(std::string_view name) override;
  ServiceOutcome Stop(std::string_view name) override;
  std::optional<ServiceStatus> Query(std::string_view name) override;
  std::vector<ServiceStatus> List() override;
  std::string_view BackendName() const override { return "systemd"; }

 private:
  Result<ProgramOutput> Systemctl(std::vector<std::string> args);
  std::optional<std::string> ProgramOfUnit(std::string_view name) const;
  bool IsTimerDriven(std::string_view name) const;
  std::optional<ServiceStatus> QueryUnit(const std::string& unit, std::string_view name);

  SystemdServiceManagerOptions options_;
};

}  // namespace qv
