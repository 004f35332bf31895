// Shared pieces of the benchmarks that write files: a scratch folder of the
// process, removed when the program ends, and the process's peak memory.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qv::bench {

// The process's largest resident set so far, in MiB.
inline double PeakRssMb() {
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
