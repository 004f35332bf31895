// The commands of quorvantis-admin, the helper that a console which is not
// root runs through pkexec to prepare the machine and to change the two
// services:
//
//   prepare USER...               the system account and group "quorvantis"
//                                 (adduser --system --group), the shared data
//                                 folder (mode 2770, owned by the group), the
//                                 users into the group, and the group's ICMP
//                                 echo range in /etc/sysctl.d
//   install engine ACCOUNT        the engine service as ACCOUNT ("root": the
//                                 system account)
//   install control               the control service (as root)
//   remove [engine|control]       one service, or both
//   start|stop engine|control
//
// The services are built from the helper's own folder (never from an
// argument), and only when root alone can change what root will run and
// read from it: the programs (mosswick; for the control service hallowet,
// which may start mosswick itself), the unit files shipped beside them, and
// every folder up to "/" (CheckOnlyRootCanChange). Otherwise the install is
// refused with outcome 2 and the reason, and nothing is installed. Account
// and user names are checked as names before any program sees them;
// programs run with argument lists, never a shell. Each command answers one
// line "outcome=N text=T" with the service manager's outcome (21 for a bad
// command line); T is what was done, or for a failure the reason when there
// is one beyond the outcome (empty otherwise).
//
// One thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/connectors/service_definitions.h"
#include "platform/child_process.h"
#include "platform/service_manager.h"

namespace qv {

struct AdminEnvironment {
  ServiceManager* services = nullptr;
  std::string programFolder;  // the helper's folder, ending with "/"
  // Runs adduser, chown and sysctl.
  std::function<Result<ProgramOutput>(const std::vector<std::string>&)> run;
  std::function<bool(const std::string& account)> accountExists;
  std::function<std::optional<unsigned>(const std::string& group)> groupId;
  // Ok when root alone can change the file (CheckOnlyRootCanChange).
  std::function<Status(const std::filesystem::path& file)> rootOnly;
  std::filesystem::path dataFolder = "/var/lib/quorvantis";
  std::filesystem::path sysctlFile = "/etc/sysctl.d/60-quorvantis.conf";
};

// The machine's own: getpwnam, getgrnam, RunProgram, CheckOnlyRootCanChange.
AdminEnvironment MachineAdminEnvironment(ServiceManager* services, std::string programFolder);

struct AdminResult {
  int outcome = 0;
  std::string text;
};

AdminResult RunAdminCommand(const std::vector<std::string>& args, const AdminEnvironment& environment);

// "outcome=N text=T" (line breaks of the text as blanks).
std::string AdminAnswerLine(const AdminResult& result);

// The files in `programFolder` (ending with "/") that root runs or reads to
// install the service: its programs, then the unit files shipped beside
// them whether they are there or not.
std::vector<std::filesystem::path> FilesRootTakesFrom(SetupService which, const std::string& programFolder);

// A user or group name as adduser takes it: 1 to 32 of [a-z0-9_.-], not
// beginning with "-" or ".".
bool IsPlainAccountName(std::string_view name);

}  // namespace qv
