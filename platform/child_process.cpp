#include "platform/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/close_range.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

namespace qv {
namespace {

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Writes all of `size` bytes; async-signal-safe.
void WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

// Reads up to `size` bytes, fewer only at the end of the stream.
size_t ReadAll(int fd, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, bytes + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Closes every descriptor from `from` up, except `keep` (-1: none), which is
// marked close-on-exec instead; async-signal-safe. close_range does it in
// one call; older kernels get a loop bounded by the descriptor limit.
void CloseFrom(int from, int keep = -1) {
  const unsigned first = static_cast<unsigned>(from);
  if (keep < 0) {
    if (::close_range(first, ~0u, 0) == 0) return;
  } else if (::close_range(first, ~0u, CLOSE_RANGE_CLOEXEC) == 0) {
    // Every descriptor closes at exec; `keep` reports a failed exec before.
    return;
  }
  const long limit = ::sysconf(_SC_OPEN_MAX);
  const int last = limit > 0 && limit < 65536 ? static_cast<int>(limit) : 65536;
  for (int fd = from; fd < last; ++fd) {
    if (fd != keep) ::close(fd);
  }
}

struct Credentials {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

Result<std::optional<Credentials>> CredentialsOf(const std::optional<std::string>& account) {
  if (!account || account->empty()) return std::optional<Credentials>();
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwnam_r(account->c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return Status(StatusCode::kNotFound, *account, "no such account");
  }
  if (::geteuid() != 0) return std::optional<Credentials>();  // only root may change accounts
  Credentials credentials{found->pw_uid, found->pw_gid, {}};
  int count = 64;
  credentials.groups.resize(static_cast<size_t>(count));
  while (::getgrouplist(found->pw_name, found->pw_gid, credentials.groups.data(), &count) < 0) {
    credentials.groups.resize(static_cast<size_t>(count) * 2);
    count = static_cast<int>(credentials.groups.size());
  }
  credentials.groups.resize(static_cast<size_t>(count));
  return std::optional<Credentials>(std::move(credentials));
}

}  // namespace

Result<ProgramOutput> RunProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return Status(StatusCode::kInvalid, "program", "no program given");
  std::vector<char*> pointers = ArgvPointers(argv);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return Status::FromErrno(errno, argv[0], "cannot make a pipe");
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(out[0]);
    ::close(out[1]);
    return Status::FromErrno(error, argv[0], "cannot fork");
  }
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(devNull, STDERR_FILENO);
    }
    CloseFrom(3);
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ProgramOutput result;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(out[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(chunk, static_cast<size_t>(got));
  }
  ::close(out[0]);
  result.exitCode = WaitFor(child);
  return result;
}

std::optional<ProcessIdentity> LiveProcess(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string state;
  fields >> state;
  if (state.empty() || state == "Z" || state == "X" || state == "x") return std::nullopt;
  // Fields 4 to 21 lie between the state and the start time (field 22).
  std::string skipped;
  for (int i = 4; i <= 21; ++i) fields >> skipped;
  std::uint64_t startTicks = 0;
  if (!(fields >> startTicks)) return std::nullopt;
  return ProcessIdentity{pid, startTicks};
}

bool ProcessLives(const ProcessIdentity& process) {
  const std::optional<ProcessIdentity> now = LiveProcess(process.pid);
  return now && now->startTicks == process.startTicks;
}

Result<ProcessIdentity> StartDetachedProgram(const std::vector<std::string>& argv,
                                             const std::optional<std::string>& account) {
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    return Status(StatusCode::kInvalid, argv.empty() ? "program" : argv[0], "not an absolute program path");
  }
  Result<std::optional<Credentials>> credentials = CredentialsOf(account);
  if (!credentials) return credentials.GetStatus();
  const std::optional<Credentials>& as = *credentials;
  std::vector<char*> pointers = ArgvPointers(argv);

  // The middle child reports the program's id, then the program reports a
  // failed exec (its errno) on the same pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return Status::FromErrno(errno, argv[0], "cannot make a pipe");
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return Status::FromErrno(error, argv[0], "cannot fork");
  }
  if (middle == 0) {
    ::close(report[0]);
    const pid_t program = ::fork();
    if (program < 0) {
      const int error = -errno;
      WriteAll(report[1], &error, sizeof error);
      ::_exit(1);
    }
    if (program == 0) {
      int error = 0;
      ::setsid();
      const int devNull = ::open("/dev/null", O_RDWR);
      if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
      }
      CloseFrom(3, report[1]);
      if (as && (::setgroups(as->groups.size(), as->groups.data()) != 0 || ::setgid(as->gid) != 0 ||
                 ::setuid(as->uid) != 0)) {
        error = errno;
      } else {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(pointers[0], pointers.data());
        error = errno;
      }
      const int reported = error;
      WriteAll(report[1], &reported, sizeof reported);
      ::_exit(127);
    }
    const int id = static_cast<int>(program);
    WriteAll(report[1], &id, sizeof id);
    ::_exit(0);
  }
  ::close(report[1]);
  int id = 0;
  const size_t gotId = ReadAll(report[0], &id, sizeof id);
  int execError = 0;
  const size_t gotError = ReadAll(report[0], &execError, sizeof execError);
  ::close(report[0]);
  WaitFor(middle);
  if (gotId != sizeof id || id <= 0) {
    return Status::FromErrno(id < 0 ? -id : EAGAIN, argv[0], "cannot fork the program");
  }
  if (gotError == sizeof execError) return Status::FromErrno(execError, argv[0], "cannot run the program");
  // The program runs; its identity holds its start time from now on.
  std::optional<ProcessIdentity> started = LiveProcess(static_cast<pid_t>(id));
  if (!started) return ProcessIdentity{static_cast<pid_t>(id), 0};
  return *started;
}

bool EndProcessGroup(const ProcessIdentity& process, std::chrono::milliseconds grace) {
  if (!ProcessLives(process)) return true;
  ::kill(-process.pid, SIGTERM);
  ::kill(process.pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!ProcessLives(process)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-process.pid, SIGKILL);
  ::kill(process.pid, SIGKILL);
  for (int i = 0; i < 100; ++i) {
    if (!ProcessLives(process)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace qv
