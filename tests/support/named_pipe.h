// A named pipe for tests of readers that must refuse one at once instead of
// waiting for a writer. The pipe is made at construction; should a reader
// wait on it anyway, a helper thread opens the pipe's writing end once the
// patience has run out, so the reader goes on and the test reports the wait
// (Released()) instead of hanging. The patience is long (10 s by default):
// a reader that refuses the pipe may open it for a moment without waiting,
// and a sanitizer build on a busy machine can take seconds to get there, so
// only a reader still there after the patience counts as released. The
// pipe is removed with the object.
//
// Only for readers: a writer waiting on the pipe is not released. One object
// per test; its methods are safe from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace qv::test {

class NamedPipe {
 public:
  explicit NamedPipe(std::filesystem::path path,
                     std::chrono::milliseconds patience = std::chrono::milliseconds(10000));
  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Whether a reader had to be released.
  bool Released() const { return released_.load(); }

 private:
  void Watch(std::chrono::milliseconds patience);

  std::filesystem::path path_;
  std::atomic<bool> released_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread watcher_;
};

}  // namespace qv::test
