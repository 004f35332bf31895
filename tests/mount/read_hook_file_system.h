// A database file system for the mount tests that calls a hook before every
// open and every read of the real one: the hook may block (a read stuck on a
// dead network file system) or throw (a read that raises an error), so a
// test can show what the mount thread does then. Gate is a hook that blocks
// every read until released.
//
// The hook is swapped under a lock and called outside it; both objects are
// safe to share between the test and the mount thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/file_system.h"

namespace qv::test {

class ReadHookFileSystem final : public FileSystem {
 public:
  using Hook = std::function<void()>;

  void SetHook(Hook hook) {
    std::lock_guard<std::mutex> hold(lock_);
    hook_ = std::move(hook);
  }

  Result<std::unique_ptr<File>> Open(const std::string& path, const FileOpenOptions& options) override {
    CallHook();
    auto inner = PosixFileSystem()->Open(path, options);
    if (!inner) return inner.GetStatus();
    return std::unique_ptr<File>(std::make_unique<HookedFile>(std::move(*inner), this));
  }
  Status Rename(const std::string& from, const std::string& to) override { return PosixFileSystem()->Rename(from, to); }
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return PosixFileSystem()->RenameNoReplace(from, to);
  }
  Status Remove(const std::string& path) override { return PosixFileSystem()->Remove(path); }
  Status SyncFolder(const std::string& folder) override { return PosixFileSystem()->SyncFolder(folder); }
  Result<FileInfo> Stat(const std::string& path) override { return PosixFileSystem()->Stat(path); }
  Status CreateFolders(const std::string& path) override { return PosixFileSystem()->CreateFolders(path); }

 private:
  class HookedFile final : public File {
   public:
    HookedFile(std::unique_ptr<File> inner, ReadHookFileSystem* owner) : inner_(std::move(inner)), owner_(owner) {}
    Result<std::size_t> ReadAt(void* d, std::size_t s, std::uint64_t o) override {
      owner_->CallHook();
      return inner_->ReadAt(d, s, o);
    }
    Status WriteAt(const void* d, std::size_t s, std::uint64_t o) override { return inner_->WriteAt(d, s, o); }
    Status Append(const void* d, std::size_t s) override { return inner_->Append(d, s); }
    Status Sync() override { return inner_->Sync(); }
    Result<std::uint64_t> Size() override { return inner_->Size(); }
    Status Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
    Result<FileLockResult> LockWrite(bool wait) override { return inner_->LockWrite(wait); }
    Result<bool> StillAt(const std::string& path) override { return inner_->StillAt(path); }
    const std::string& Path() const override { return inner_->Path(); }

   private:
    std::unique_ptr<File> inner_;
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
