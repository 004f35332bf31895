#include "platform/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/trusted_link.h"
#include "platform/unique_fd.h"

namespace qv {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

// The writer's process id of an atomic writer's temporary file name, or
// none for any other name.
std::optional<pid_t> TemporaryWriter(std::string_view name) {
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (!name.starts_with('.') || mark == std::string_view::npos || mark < 2) return std::nullopt;
  const std::filesystem::path target(std::string(name.substr(1, mark - 1)));
  if (!IsAtomicFileTemporary(name, target)) return std::nullopt;
  const std::string_view numbers = name.substr(mark + kTemporaryMark.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(numbers.data(), numbers.data() + numbers.size(), pid);
  if (error != std::errc() || *end != '-') return pid_t{0};  // too large for a process id: no process
  return pid;
}

bool ProcessGone(pid_t pid) { return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH); }

// When this machine started, in seconds since the epoch; none when the
// kernel does not say.
std::optional<long long> BootTime() {
  std::ifstream stat("/proc/stat");
  for (std::string word; stat >> word;) {
    if (word != "btime") continue;
    long long seconds = 0;
    if (stat >> seconds) return seconds;
    break;
  }
  return std::nullopt;
}

// A folder of `folder` opened without following a link; not open when it
// is none.
UniqueFd OpenSubfolder(int folder, const char* name) {
  return UniqueFd(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

}  // namespace

int RemoveStaleTemporaries(int folder, bool subfolders) {
  // The entries are read through a handle of their own, so that the
  // caller's handle keeps its position.
  UniqueFd reading = OpenSubfolder(folder, ".");
  if (!reading.IsOpen()) return -1;
  DIR* entries = ::fdopendir(reading.Get());
  if (entries == nullptr) return -1;
  reading.Release();
  struct Candidate {
    std::string name;
    pid_t writer;
  };
  std::vector<Candidate> candidates;
  std::vector<std::string> folders;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (const std::optional<pid_t> writer = TemporaryWriter(name)) {
      candidates.push_back({std::string(name), *writer});
    } else if (subfolders && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)) {
      folders.emplace_back(name);
    }
  }
  ::closedir(entries);

  const std::optional<long long> boot = candidates.empty() ? std::nullopt : BootTime();
  int removed = 0;
  for (const Candidate& candidate : candidates) {
    struct stat info {};
    if (::fstatat(folder, candidate.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    const bool beforeBoot = boot && static_cast<long long>(info.st_mtim.tv_sec) < *boot;
    if (!beforeBoot && !ProcessGone(candidate.writer)) continue;
    if (::unlinkat(folder, candidate.name.c_str(), 0) == 0) ++removed;
  }
  for (const std::string& name : folders) {
    const UniqueFd inner = OpenSubfolder(folder, name.c_str());
    if (!inner.IsOpen()) continue;
    if (const int count = RemoveStaleTemporaries(inner.Get(), false); count > 0) removed += count;
  }
  return removed;
}

int RemoveStaleTemporaries(const std::string& folder, const std::string& dataFolder, bool subfolders) {
  if (folder.empty()) return -1;
  const Result<UniqueFd> held = OpenConfiguredFolder(folder, dataFolder, false);
  if (!held) return -1;
  return RemoveStaleTemporaries(held->Get(), subfolders);
}

}  // namespace qv
