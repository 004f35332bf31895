// The service manager of a console that is not root on a systemd machine:
// it reads the services in-process (systemctl show needs no rights) and
// makes every change through the administration helper, run as root by
// pkexec:
//
//   pkexec <program folder>/quorvantis-admin install engine ACCOUNT
//   pkexec <program folder>/quorvantis-admin install control
//   pkexec <program folder>/quorvantis-admin remove|start|stop engine|control
//
// ACCOUNT "root" is the system account. Only the system's two services can
// be changed this way; the helper builds their units itself from its own
// folder, so nothing of the caller's reaches root but the verb, the service
// word and the account name.
//
// The helper answers one line "outcome=N text=T"; for a failure, T is the
// helper's reason (empty when the outcome says it all), and LastReason
// keeps it. Without pkexec, or when the authentication is dismissed or
// refused, the outcome is 2 and LastReason says "Administrator rights are
// needed to change the services (<reason>)".
//
// pkexec runs the helper under the system's own polkit action
// "org.quorvantis.admin" when the helper is the installed one (the action's
// org.freedesktop.policykit.exec.path, tools/quorvantis_admin/
// org.quorvantis.admin.policy.in), else under pkexec's generic action.
//
// Safe from any thread (the last reason is kept under a lock).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/service_manager.h"

namespace qv {

struct ElevatedServiceManagerOptions {
  std::filesystem::path adminProgram;  // <program folder>/quorvantis-admin
  // Runs pkexec (argv[0] "pkexec"); empty: RunProgram.
  std::function<Result<ProgramOutput>(const std::vector<std::string>&)> run;
  // Answers Query and List; empty: the systemd backend.
  std::shared_ptr<ServiceManager> queries;
};

// The outcome and text of the helper's answer line; nullopt when the output
// holds no "outcome=" line.
struct AdminAnswer {
  int outcome = 0;
  std::string text;
};
std::optional<AdminAnswer> ParseAdminAnswer(std::string_view output);

class ElevatedServiceManager final : public ServiceManager {
 public:
  explicit ElevatedServiceManager(ElevatedServiceManagerOptions options);

  ServiceOutcome Install(const ServiceDefinition& definition) override;
  ServiceOutcome Remove(std::string_view name) override;
  ServiceOutcome Start(std::string_view name) override;
  ServiceOutcome Stop(std::string_view name) override;
  std::optional<ServiceStatus> Query(std::string_view name) override;
  std::vector<ServiceStatus> List() override;
  std::string_view BackendName() const override { return "systemd"; }
  std::string LastReason() const override;

 private:
  ServiceOutcome Change(std::vector<std::string> args);

  ElevatedServiceManagerOptions options_;
  mutable std::mutex lock_;
  std::string reason_;
};

}  // namespace qv
