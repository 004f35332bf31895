// Stand-in programs for service tests, and the clean-up that ends every
// process a test's services started: StandInProgram writes a small shell
// script (made executable) into a folder; ServiceProcessEnder remembers
// service names and, when it goes out of scope, ends the process group the
// plain runner recorded for each of them, by its recorded id.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// Writes "#!/bin/sh\n" + body to folder/name, mode 0755; answers the path.
std::filesystem::path StandInProgram(const std::filesystem::path& folder, const std::string& name,
                                     const std::string& body);

class ServiceProcessEnder {
 public:
  // `registryRoot` none: the local machine's store (QUORVANTIS_HOME).
  explicit ServiceProcessEnder(std::vector<std::string> names,
                               std::optional<std::filesystem::path> registryRoot = std::nullopt);
  ~ServiceProcessEnder();
  ServiceProcessEnder(const ServiceProcessEnder&) = delete;
  ServiceProcessEnder& operator=(const ServiceProcessEnder&) = delete;

  // Ends the recorded processes now (also done by the destructor).
  void EndAll();

 private:
  std::vector<std::string> names_;
  std::optional<std::filesystem::path> registryRoot_;
};

}  // namespace qv::test
