// Runs a program of the build (qvdiag and the like) as a child process and
// captures what it prints, for tests that drive the tools from outside; reads
// fields and lines of the tools' output; and ends the long-running child
// processes (test servers) that tests start.
#pragma once

#include <sys/types.h>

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

// Runs this build's qvdiag with `args`.
CommandResult Qvdiag(const std::vector<std::string>& args);

// The value of the first "key=value" pair for `key` that starts the text, a
// line or follows a blank (the value ends at a blank or a line end); an
// empty text when there is none.
std::string Field(const std::string& text, const std::string& key);

// The lines of a tool's output, and those that start with `prefix`.
std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix);

// Whether the output holds `line` as a whole line.
bool HasLine(const std::string& text, const std::string& line);

// Ends a child process of this process and reaps it: SIGTERM, up to five
// seconds to go, then SIGKILL. Does nothing for a pid of 0 or less.
void EndChildProcess(pid_t pid);

}  // namespace qv::test
