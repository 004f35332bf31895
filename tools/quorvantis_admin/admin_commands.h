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
// which may start mosswick itself), the unit files shipped beside them, the
// folder itself (others may not add names to it, sticky or not) and every
// folder up to "/" (ReadRootOnlyFile). Each of these files is opened once,
// checked on that handle, and a unit file's text read from it is the text
// installed: the service manager gets the texts with the definition and
// looks nothing up again. A unit file that is not there is decided at that
// check (the built-in unit serves), so one that appears later, while
// systemctl runs, is never read. Otherwise the install is refused with
// outcome 2 and the reason, and nothing is installed. Account
// and user names are checked as names before any program sees them;
// programs run with argument lists, never a shell. Each command answers one
// line "outcome=N text=T" with the service manager's outcome (21 for a bad
// command line); T is what was done, or for a failure the reason when there
// is one beyond the outcome (empty otherwise).
//
// One thread.
#pragma once

#include <cstddef>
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
  // The file's text (at most maxBytes; 0: nothing read) when root alone can
  // change it and its folders, kNotFound when it is not there
  // (ReadRootOnlyFile).
  std::function<Result<std::string>(const std::filesystem::path& file, std::size_t maxBytes)> readRootOnly;
  std::filesystem::path dataFolder = "/var/lib/quorvantis";
  std::filesystem::path sysctlFile = "/etc/sysctl.d/60-quorvantis.conf";
};

// The machine's own: getpwnam, getgrnam, RunProgram, ReadRootOnlyFile.
AdminEnvironment MachineAdminEnvironment(ServiceManager* services, std::string programFolder);

struct AdminResult {
  int outcome = 0;
  std::string text;
};

AdminResult RunAdminCommand(const std::vector<std::string>& args, const AdminEnvironment& environment);

// "outcome=N text=T" (line breaks of the text as blanks).
std::string AdminAnswerLine(const AdminResult& result);

// The files in `programFolder` (ending with "/") that root runs or reads to
// install the service: its programs (no extension), then the unit files
// that may be shipped beside them.
std::vector<std::filesystem::path> FilesRootTakesFrom(SetupService which, const std::string& programFolder);

// A user or group name as adduser takes it: 1 to 32 of [a-z0-9_.-], not
// beginning with "-" or ".".
bool IsPlainAccountName(std::string_view name);

}  // namespace qv
