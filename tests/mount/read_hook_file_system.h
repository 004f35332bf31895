// A database file system for the mount tests that calls a hook before every
// open and every read of the real one: the hook may block (a read stuck on a
// dead network file system) or throw (a read that raises an error), so a
// test can show what the mount thread does then. It also counts the opens
// of each path (how often the mount opened the file again). Gate is a hook
// that blocks every read until released.
//
// The hook is swapped under a lock and called outside it; both objects are
// safe to share between the test and the mount thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/forwarding_file_system.h"

namespace qv::test {

class ReadHookFileSystem final : public ForwardingFileSystem {
 public:
  using Hook = std::function<void()>;

  void SetHook(Hook hook) {
    std::lock_guard<std::mutex> hold(lock_);
    hook_ = std::move(hook);
  }

  Result<std::unique_ptr<File>> Open(const std::string& path, const FileOpenOptions& options) override {
    CallHook();
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++opens_[path];
    }
    return ForwardingFileSystem::Open(path, options);
  }

  int Opens(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = opens_.find(path);
    return found != opens_.end() ? found->second : 0;
  }

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    return std::make_unique<HookedFile>(std::move(file), this);
  }

 private:
  class HookedFile final : public ForwardingFile {
   public:
    HookedFile(std::unique_ptr<File> inner, ReadHookFileSystem* owner) : ForwardingFile(std::move(inner)), owner_(owner) {}
    Result<std::size_t> ReadAt(void* d, std::size_t s, std::uint64_t o) override {
      owner_->CallHook();
      return ForwardingFile::ReadAt(d, s, o);
    }

   private:
    ReadHookFileSystem* owner_;
  };

  void CallHook() {
    Hook hook;
    {
      std::lock_guard<std::mutex> hold(lock_);
      hook = hook_;
    }
    if (hook) hook();
  }

  std::mutex lock_;
  Hook hook_;
  std::map<std::string, int> opens_;
};

// Blocks every caller of Wait until Release; counts the callers held.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(hold, [&] { return released_; });
    --waiting_;
    ++passed_;
    changed_.notify_all();
  }
  void Release() {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = true;
    changed_.notify_all();
  }
  // Waits (at most `limit`) until someone is held at the gate.
  template <typename Duration>
  bool WaitForHeld(Duration limit) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [&] { return waiting_ > 0; });
  }
  int Waiting() {
    std::lock_guard<std::mutex> hold(lock_);
    return waiting_;
  }
  int Passed() {
    std::lock_guard<std::mutex> hold(lock_);
    return passed_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool released_ = false;
  int waiting_ = 0;
  int passed_ = 0;
};

}  // namespace qv::test
