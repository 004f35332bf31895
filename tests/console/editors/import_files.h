// Files a monitor or response import must refuse without reading them, and
// a guard that turns a read that waits on a named pipe (what an open
// without O_NONBLOCK does) into a failure instead of a hung test.
// Header-only.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "console/editors/key_value_file.h"

namespace qv::test {

struct UnreadableImport {
  std::string what;
  std::string path;
  std::string reason;  // a part of the refusal's text
};

// In `folder`: a named pipe with no writer, a link to /dev/zero (endless),
// a folder, and `valid` padded to one byte over the size limit.
inline std::vector<UnreadableImport> UnreadableImports(const std::filesystem::path& folder, const std::string& valid,
                                                      const std::string& extension) {
  const std::filesystem::path pipe = folder / ("pipe." + extension);
  const std::filesystem::path zero = folder / ("zero." + extension);
  const std::filesystem::path dir = folder / ("dir." + extension);
  const std::filesystem::path large = folder / ("large." + extension);
  EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", zero);
  std::filesystem::create_directory(dir);
  std::string padded = valid + "Padding=";
  padded.resize(kKeyValueFileSizeLimit + 1, 'x');
  std::ofstream(large, std::ios::binary) << padded;
  return {{"a named pipe", pipe.string(), "it is a named pipe, not a file"},
          {"a link to /dev/zero", zero.string(), "it is a device, not a file"},
          {"a folder", dir.string(), "it is a folder, not a file"},
          {"a file over the limit", large.string(), "more than the 65536 allowed"}};
}

// `valid` padded to exactly the size limit.
inline std::string ImportAtTheLimit(const std::filesystem::path& folder, const std::string& valid,
                                    const std::string& extension) {
  const std::filesystem::path path = folder / ("limit." + extension);
  std::string padded = valid + "Padding=";
  padded.resize(kKeyValueFileSizeLimit, 'x');
  std::ofstream(path, std::ios::binary) << padded;
  return path.string();
}

// Runs `read` on a thread of its own. When it has not returned within ten
// seconds (a reader waiting for the pipe's writer) the test fails, and the
// pipe at `path` is opened and closed for writing, which ends the wait.
template <class Read>
auto ReadWithinTenSeconds(const std::string& path, Read read) {
  auto running = std::async(std::launch::async, std::move(read));
  if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << path << " was waited on";
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return running.get();
}

}  // namespace qv::test
