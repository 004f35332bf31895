#include "tests/support/service_stand_ins.h"

#include <fstream>

#include "platform/child_process.h"
#include "platform/runner_service_manager.h"

namespace qv::test {

std::filesystem::path StandInProgram(const std::filesystem::path& folder, const std::string& name,
                                     const std::string& body) {
  const std::filesystem::path path = folder / name;
  {
    std::ofstream out(path, std::ios::trunc);
    out << "#!/bin/sh\n" << body << "\n";
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  return path;
}

ServiceProcessEnder::ServiceProcessEnder(std::vector<std::string> names,
                                         std::optional<std::filesystem::path> registryRoot)
    : names_(std::move(names)), registryRoot_(std::move(registryRoot)) {}

ServiceProcessEnder::~ServiceProcessEnder() { EndAll(); }

void ServiceProcessEnder::EndAll() {
  RunnerServiceManagerOptions options;
  options.registryRoot = registryRoot_;
  RunnerServiceManager runner(options);
  for (const std::string& name : names_) {
    if (const std::optional<ProcessIdentity> process = runner.RecordedProcess(name)) {
      EndProcessGroup(*process, std::chrono::milliseconds(0));
    }
  }
}

}  // namespace qv::test
