// quorvantis-admin: prepares the machine and changes the system's two
// services, as root (a console runs it through pkexec). See
// admin_commands.h.
#include <iostream>
#include <string>
#include <vector>

#include "platform/data_folder.h"
#include "tools/quorvantis_admin/admin_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::shared_ptr<qv::ServiceManager> services = qv::CreateServiceManager();
  const qv::AdminEnvironment environment =
      qv::MachineAdminEnvironment(services.get(), qv::ProgramFolder().string() + "/");
  const qv::AdminResult result = qv::RunAdminCommand(args, environment);
  std::cout << qv::AdminAnswerLine(result) << std::endl;
  if (result.outcome == static_cast<int>(qv::ServiceOutcome::kInvalidParameter)) return 2;
  return result.outcome == 0 ? 0 : 1;
}
