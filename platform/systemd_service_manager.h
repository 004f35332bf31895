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
// The unit's text comes from the `unitTexts` option: by default the units
// shipped with the program, adapted, else one plain unit made from the
// definition (ShippedOrPlainUnitFiles). The shipped texts are the ones the
// definition carries when its caller read them (the administration helper
// reads them once, from handles whose owner it checked); only without them
// are they read beside the program, each file opened once without
// following a link. Nothing is read again after systemctl has run.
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
  // The unit files of a service being installed (a failure refuses the
  // install, access denied, before anything is written or run); empty:
  // ShippedOrPlainUnitFiles(definition).
  std::function<Result<ServiceUnitFiles>(const ServiceDefinition&)> unitTexts;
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

// The units of a definition from the texts shipped with its program (file
// name to text): "<Name>.service" adapted (AdaptShippedUnitText), with
// "<Name>.timer" as it stands when there is one; without a shipped
// "<Name>.service" the plain unit of SystemdServiceUnitText alone.
ServiceUnitFiles UnitFilesFromShipped(const ServiceDefinition& definition,
                                      const std::map<std::string, std::string>& shipped);

// UnitFilesFromShipped over the definition's shippedUnits; without them,
// over "<Name>.service" and "<Name>.timer" beside the program, each a
// regular file of at most 64 KiB opened once, a link not followed (a file
// that is there but cannot be read so fails: the program's own unit is
// never swapped for the plain one behind the caller's back).
Result<ServiceUnitFiles> ShippedOrPlainUnitFiles(const ServiceDefinition& definition);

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
