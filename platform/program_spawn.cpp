#include "platform/program_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace qv {
namespace {

std::mutex& ChildrenMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<pid_t>& Children() {
  static std::vector<pid_t> children;
  return children;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Closes the actions and attributes however the start ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  bool actionsReady = false;
  bool attributesReady = false;
  ~SpawnSetup() {
    if (actionsReady) posix_spawn_file_actions_destroy(&actions);
    if (attributesReady) posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

Result<pid_t> SpawnProgram(const SpawnRequest& request) {
  const std::string& program = request.program;
  if (program.empty() || program.front() != '/') {
    return Status(StatusCode::kInvalid, program).WithReason("the program is not an absolute path");
  }
  struct stat info {};
  if (stat(program.c_str(), &info) != 0) return Status::FromErrno(errno, program, "cannot find the program");
  if (!S_ISREG(info.st_mode)) {
    return Status(StatusCode::kNotRegularFile, program).WithReason("the program is not a regular file");
  }
  if (access(program.c_str(), X_OK) != 0) return Status::FromErrno(errno, program, "cannot execute the program");
  if (request.folder.empty() || request.folder.front() != '/') {
    return Status(StatusCode::kInvalid, request.folder).WithReason("the folder is not an absolute path");
  }
  if (stat(request.folder.c_str(), &info) != 0) return Status::FromErrno(errno, request.folder, "cannot find the folder");
  if (!S_ISDIR(info.st_mode)) return Status(StatusCode::kInvalid, request.folder).WithReason("not a folder");

  SpawnSetup setup;
  int error = posix_spawn_file_actions_init(&setup.actions);
  if (error != 0) return Status::FromErrno(error, program, "cannot prepare the start");
  setup.actionsReady = true;
  error = posix_spawnattr_init(&setup.attributes);
  if (error != 0) return Status::FromErrno(error, program, "cannot prepare the start");
  setup.attributesReady = true;

  for (int fd = 0; fd <= 2 && error == 0; ++fd) {
    error = posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (error == 0) error = posix_spawn_file_actions_addchdir_np(&setup.actions, request.folder.c_str());
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  if (error == 0) error = posix_spawnattr_setsigdefault(&setup.attributes, &all);
  if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &none);
  if (error == 0) {
    error = posix_spawnattr_setflags(&setup.attributes,
                                     POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  if (error != 0) return Status::FromErrno(error, program, "cannot prepare the start");

  std::vector<std::string> argv;
  argv.push_back(program);
  argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> environment = request.environment;
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> environmentPointers = Pointers(environment);

  pid_t pid = 0;
  {
    std::lock_guard lock(ChildrenMutex());
    error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argvPointers.data(),
                        environmentPointers.data());
    if (error == 0) Children().push_back(pid);
  }
  if (error != 0) return Status::FromErrno(error, program, "cannot start the program");
  return pid;
}

int ReapFinishedPrograms() {
  std::lock_guard lock(ChildrenMutex());
  int collected = 0;
  std::erase_if(Children(), [&](pid_t pid) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) {
      ++collected;
      return true;
    }
    return false;
  });
  return collected;
}

}  // namespace qv
