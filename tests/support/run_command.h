// Runs a program of the build (qvdiag and the like) as a child process and
// captures what it prints, for tests that drive the tools from outside.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

CommandResult RunCommand(const std::filesystem::path& program, const std::vector<std::string>& args);

// The path of a program built by this tree, from the build folder CTest passes
// in QV_BINARY_DIR (for example "tools/qvdiag/qvdiag").
std::filesystem::path BuiltProgram(const std::string& relativePath);

}  // namespace qv::test
