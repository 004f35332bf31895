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
// argument); account and user names are checked as names before any
// program sees them; programs run with argument lists, never a shell. Each
// command answers one line "outcome=N text=T" with the service manager's
// outcome (21 for a bad command line).
//
// One thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  std::filesystem::path dataFolder = "/var/lib/quorvantis";
  std::filesystem::path sysctlFile = "/etc/sysctl.d/60-quorvantis.conf";
};

// The machine's own: getpwnam, getgrnam, RunProgram.
AdminEnvironment MachineAdminEnvironment(ServiceManager* services, std::string programFolder);

struct AdminResult {
  int outcome = 0;
  std::string text;
};

AdminResult RunAdminCommand(const std::vector<std::string>& args, const AdminEnvironment& environment);

// "outcome=N text=T" (line breaks of the text as blanks).
std::string AdminAnswerLine(const AdminResult& result);

// A user or group name as adduser takes it: 1 to 32 of [a-z0-9_.-], not
// beginning with "-" or ".".
bool IsPlainAccountName(std::string_view name);

}  // namespace qv
