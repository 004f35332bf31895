#include "tools/quorvantis_admin/admin_commands.h"

#include <fstream>
#include <map>
#include <system_error>

#include "common/connectors/service_definitions.h"
#include "platform/root_only_path.h"
#include "platform/system_accounts.h"

namespace qv {
namespace {

constexpr char kGroup[] = "quorvantis";

AdminResult Usage() {
  return {static_cast<int>(ServiceOutcome::kInvalidParameter),
          "usage: quorvantis-admin prepare USER... | install engine ACCOUNT | install control | "
          "remove [engine|control] | start|stop engine|control"};
}

// A failure carries no text of its own: the outcome says it all, and the
// console shows its own words for it.
AdminResult FromOutcome(ServiceOutcome outcome, std::string_view done) {
  return {static_cast<int>(outcome), outcome == ServiceOutcome::kSuccess ? std::string(done) : std::string()};
}

// A shipped unit file is a few lines; more is no unit of ours.
constexpr std::size_t kMaxUnitFileBytes = 64 * 1024;

// Takes what root runs and reads from the helper's folder for one service:
// each file opened once and checked on that handle, a unit file's text read
// from it into the definition (a unit file that is not there is not
// shipped, decided here). Refuses when anyone but root could change one of
// them: root would run whatever they put there.
std::optional<AdminResult> TakeRootOnlyFiles(SetupService which, const AdminEnvironment& environment,
                                             ServiceDefinition& definition) {
  std::map<std::string, std::string> shipped;
  for (const std::filesystem::path& file : FilesRootTakesFrom(which, environment.programFolder)) {
    const bool program = file.extension().empty();
    Result<std::string> taken = environment.readRootOnly(file, program ? 0 : kMaxUnitFileBytes);
    if (taken) {
      if (!program) shipped[file.filename().string()] = std::move(*taken);
      continue;
    }
    if (!program && taken.GetStatus().Code() == StatusCode::kNotFound) continue;
    return AdminResult{static_cast<int>(ServiceOutcome::kAccessDenied),
                       "Not installed: " + taken.GetStatus().Reason() +
                           ". Root runs the services' programs, so only what root alone can change is installed: "
                           "put the programs in a folder of root's that no one else can write (as "
                           "/usr/lib/quorvantis)"};
  }
  definition.shippedUnits = std::move(shipped);
  return std::nullopt;
}

// Runs one program; the reason when it did not end with 0.
std::string RunStep(const AdminEnvironment& environment, const std::vector<std::string>& argv) {
  const Result<ProgramOutput> ran = environment.run(argv);
  if (!ran) return argv[0] + " could not run: " + ran.GetStatus().Reason();
  if (ran->exitCode != 0) return argv[0] + " ended with " + std::to_string(ran->exitCode);
  return {};
}

AdminResult Prepare(const std::vector<std::string>& users, const AdminEnvironment& environment) {
  for (const std::string& user : users) {
    if (!IsPlainAccountName(user)) return {static_cast<int>(ServiceOutcome::kInvalidAccount), "bad user name"};
    if (!environment.accountExists(user)) {
      return {static_cast<int>(ServiceOutcome::kInvalidAccount),
              "The account '" + user + "' does not exist on this machine"};
    }
  }
  const auto failed = [](const std::string& reason) {
    return AdminResult{static_cast<int>(ServiceOutcome::kAccessDenied), reason};
  };
  if (!environment.accountExists(kGroup)) {
    if (std::string reason = RunStep(environment, {"adduser", "--system", "--group", "--home",
                                                   environment.dataFolder.string(), "--no-create-home", kGroup});
        !reason.empty()) {
      return failed(reason);
    }
  }
  std::error_code error;
  std::filesystem::create_directories(environment.dataFolder, error);
  if (error) return failed("cannot create " + environment.dataFolder.string() + ": " + error.message());
  if (std::string reason = RunStep(environment, {"chown", std::string(kGroup) + ":" + kGroup,
                                                 environment.dataFolder.string()});
      !reason.empty()) {
    return failed(reason);
  }
  // The group's members share the folder; the set-group-id bit hands the
  // group on to what they create in it.
  std::filesystem::permissions(environment.dataFolder,
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_all |
                                   std::filesystem::perms::set_gid,
                               std::filesystem::perm_options::replace, error);
  if (error) return failed("cannot set the mode of " + environment.dataFolder.string() + ": " + error.message());
  for (const std::string& user : users) {
    if (std::string reason = RunStep(environment, {"adduser", user, kGroup}); !reason.empty()) return failed(reason);
  }
  const std::optional<unsigned> gid = environment.groupId(kGroup);
  if (!gid) return failed("the group quorvantis does not exist");
  {
    std::ofstream out(environment.sysctlFile, std::ios::trunc);
    out << "# ICMP echo sockets for the quorvantis group (consoles and engine).\n"
        << "net.ipv4.ping_group_range = " << *gid << " " << *gid << "\n";
    if (!out.flush()) return failed("cannot write " + environment.sysctlFile.string());
  }
  if (std::string reason = RunStep(environment, {"sysctl", "-p", environment.sysctlFile.string()}); !reason.empty()) {
    return failed(reason);
  }
  return {0, "prepared"};
}

}  // namespace

bool IsPlainAccountName(std::string_view name) {
  if (name.empty() || name.size() > 32 || name[0] == '-' || name[0] == '.') return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-')) return false;
  }
  return true;
}

AdminEnvironment MachineAdminEnvironment(ServiceManager* services, std::string programFolder) {
  AdminEnvironment environment;
  environment.services = services;
  environment.programFolder = std::move(programFolder);
  environment.run = [](const std::vector<std::string>& argv) { return RunProgram(argv); };
  environment.accountExists = AccountExists;
  environment.groupId = GroupIdOf;
  environment.readRootOnly = ReadRootOnlyFile;
  return environment;
}

std::vector<std::filesystem::path> FilesRootTakesFrom(SetupService which, const std::string& programFolder) {
  const std::filesystem::path folder(programFolder);
  if (which == SetupService::kEngine) return {folder / "mosswick", folder / "QuorvantisEngine2.service"};
  return {folder / "hallowet", folder / "mosswick", folder / "QuorvantisController2.service",
          folder / "QuorvantisController2.timer"};
}

AdminResult RunAdminCommand(const std::vector<std::string>& args, const AdminEnvironment& environment) {
  if (args.empty()) return Usage();
  const std::string& verb = args[0];
  if (verb == "prepare") {
    if (args.size() < 2) return Usage();
    return Prepare({args.begin() + 1, args.end()}, environment);
  }
  ServiceManager& services = *environment.services;
  if (verb == "install") {
    const std::optional<SetupService> which = args.size() >= 2 ? SetupServiceOfWord(args[1]) : std::nullopt;
    if (which == SetupService::kControl && args.size() == 2) {
      ServiceDefinition definition = SetupServiceDefinition(*which, environment.programFolder, {});
      if (std::optional<AdminResult> refused = TakeRootOnlyFiles(*which, environment, definition)) return *refused;
      return FromOutcome(services.Install(definition), "installed");
    }
    if (which != SetupService::kEngine || args.size() != 3) return Usage();
    const std::string& account = args[2];
    if (!IsPlainAccountName(account)) {
      return {static_cast<int>(ServiceOutcome::kInvalidAccount), "The account name is invalid."};
    }
    const ServiceRunAs runAs{account == "root", account};
    ServiceDefinition definition = SetupServiceDefinition(*which, environment.programFolder, runAs);
    if (std::optional<AdminResult> refused = TakeRootOnlyFiles(*which, environment, definition)) return *refused;
    return FromOutcome(services.Install(definition), "installed");
  }
  if (verb == "remove" && args.size() == 1) {
    // Both: the control service first, so that it cannot start the engine meanwhile.
    const ServiceOutcome control = services.Remove(kControlServiceName);
    const ServiceOutcome engine = services.Remove(kEngineServiceName);
    for (const ServiceOutcome outcome : {control, engine}) {
      if (outcome != ServiceOutcome::kSuccess && outcome != ServiceOutcome::kNotFound) {
        return FromOutcome(outcome, "");
      }
    }
    return control == ServiceOutcome::kNotFound && engine == ServiceOutcome::kNotFound
               ? FromOutcome(ServiceOutcome::kNotFound, "")
               : FromOutcome(ServiceOutcome::kSuccess, "removed");
  }
  if (args.size() != 2) return Usage();
  const std::optional<SetupService> which = SetupServiceOfWord(args[1]);
  if (!which) return Usage();
  const std::string name = which == SetupService::kEngine ? kEngineServiceName : kControlServiceName;
  if (verb == "remove") return FromOutcome(services.Remove(name), "removed");
  if (verb == "start") return FromOutcome(services.Start(name), "started");
  if (verb == "stop") return FromOutcome(services.Stop(name), "stopped");
  return Usage();
}

std::string AdminAnswerLine(const AdminResult& result) {
  std::string text = result.text;
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return "outcome=" + std::to_string(result.outcome) + " text=" + text;
}

}  // namespace qv
