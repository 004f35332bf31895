// Shared pieces of the benchmarks that write files: a scratch folder of the
// process, removed when the program ends, and the process's peak memory.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace qv::bench {

// The process's largest resident set so far, in MiB: the high-water mark of
// its own memory (VmHWM). Not ru_maxrss: a process started by fork and exec
// from a large one keeps, in ru_maxrss, what the parent held at the fork.
inline double PeakRssMb() {
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    }
    std::fclose(status);
    if (kb >= 0) return static_cast<double>(kb) / 1024.0;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A folder under the temporary folder, named after the benchmark and the
// process; created on first use and removed with everything in it at exit.
inline const std::filesystem::path& BenchFolder(const std::string& name) {
  struct Folder {
    std::filesystem::path path;
    explicit Folder(const std::string& n)
        : path(std::filesystem::temp_directory_path() / (n + "_" + std::to_string(::getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder(name);
  return folder.path;
}

}  // namespace qv::bench
