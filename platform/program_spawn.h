// Starting a program that the engine does not wait for (a response's alarm
// program), without a shell: posix_spawn of an absolute path with an
// argument list, in a given working folder, in a session of its own, with
// the default signal dispositions and an empty signal mask, standard input,
// output and error on /dev/null, no other inherited descriptor, and exactly
// the environment given.
//
// The child is not waited for: ReapFinishedPrograms collects the exit status
// of every started program that has ended, without blocking, so none stays
// a zombie while the process lives on.
//
// Safe from any thread; the reaper only touches the children it started.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/status.h"

namespace qv {

struct SpawnRequest {
  std::string program;                    // absolute path of an executable regular file
  std::vector<std::string> arguments;     // after argv[0], which is the program
  std::string folder;                     // absolute working folder
  std::vector<std::string> environment;   // "NAME=value" entries, the whole environment
};

// Starts the program; its process id, or why it could not start (the
// program's or folder's test, or the spawn's error).
Result<pid_t> SpawnProgram(const SpawnRequest& request);

// Collects the exit status of started programs that have ended; answers how
// many were collected. Never blocks.
int ReapFinishedPrograms();

}  // namespace qv
