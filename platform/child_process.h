// Child processes without a shell: a program run to its end with its output
// captured (systemctl and the like), and a detached program that outlives
// its starter (a service's program under the plain runner).
//
// Programs are started with an argument list (execv of an absolute path, or
// execvp of a bare name for RunProgram); nothing is ever passed through a
// shell. Everything a child needs (argument vectors, the account's ids and
// groups) is prepared before fork, so that the child runs only
// async-signal-safe calls before exec, which keeps this safe in a process
// with several threads.
//
// Safe from any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace qv {

struct ProgramOutput {
  int exitCode = -1;   // the exit status; 128 + signal when a signal ended it
  std::string output;  // what it wrote to standard output (standard error is dropped)
};

// Runs `argv` (argv[0] the program: an absolute path or a name looked up on
// PATH) to its end. A failed fork or exec is a failed Status; a program that
// ran answers its exit code, whatever it is.
Result<ProgramOutput> RunProgram(const std::vector<std::string>& argv);

// A process identified beyond its id: the id and the start time the kernel
// gives it (clock ticks after boot), so that a recycled id is never taken
// for the process that once had it.
struct ProcessIdentity {
  pid_t pid = 0;
  std::uint64_t startTicks = 0;
};

// The identity of a living process; nullopt when there is none of that id
// or it has ended (a zombie counts as ended).
std::optional<ProcessIdentity> LiveProcess(pid_t pid);
// Whether the process still lives (same id and start time, not a zombie).
bool ProcessLives(const ProcessIdentity& process);

// Starts `argv` (argv[0] an absolute path) detached: its own session and
// process group, standard input, output and error on /dev/null, no other
// open descriptors, reparented away from the caller (a double fork), so it
// runs on when the caller ends. With `account` set and the caller running as
// root, it runs as that account with its primary group and supplementary
// groups; otherwise as the caller. Answers the started process; a failed
// start (no such account, fork or exec failing) is a failed Status.
Result<ProcessIdentity> StartDetachedProgram(const std::vector<std::string>& argv,
                                             const std::optional<std::string>& account);

// Ends a detached program's process group: SIGTERM, then SIGKILL once
// `grace` has passed without the process ending. True when it has ended.
bool EndProcessGroup(const ProcessIdentity& process, std::chrono::milliseconds grace);

}  // namespace qv
