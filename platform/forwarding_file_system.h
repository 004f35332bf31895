// The base of file systems that change one thing about another: a
// ForwardingFileSystem passes every call to the file system it wraps and
// wraps each file it opens in WrapFile, whose default is a ForwardingFile
// that passes every call to the wrapped file. A derived class overrides only
// what it changes (a deferred flush, and in tests a failing write or a
// blocking read) and inherits the rest.
//
// Thread-safety is that of the wrapped objects plus whatever a derived class
// adds.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/file_system.h"

namespace qv {

class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  Result<std::size_t> ReadAt(void* destination, std::size_t size, std::uint64_t offset) override {
    return inner_->ReadAt(destination, size, offset);
  }
  Status WriteAt(const void* data, std::size_t size, std::uint64_t offset) override {
    return inner_->WriteAt(data, size, offset);
  }
  Status Append(const void* data, std::size_t size) override { return inner_->Append(data, size); }
  Status Sync() override { return inner_->Sync(); }
  Result<std::uint64_t> Size() override { return inner_->Size(); }
  Result<std::uint64_t> SizeAtOpen() override { return inner_->SizeAtOpen(); }
  Identity IdentityAtOpen() const override { return inner_->IdentityAtOpen(); }
  Status Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  Result<FileLockResult> LockWrite(bool wait) override { return inner_->LockWrite(wait); }
  Result<bool> StillAt(const std::string& path) override { return inner_->StillAt(path); }
  const std::string& Path() const override { return inner_->Path(); }

 protected:
  File& Inner() { return *inner_; }

 private:
  std::unique_ptr<File> inner_;
};

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(std::shared_ptr<FileSystem> inner = PosixFileSystem()) : inner_(std::move(inner)) {}

  Result<std::unique_ptr<File>> Open(const std::string& path, const FileOpenOptions& options) override {
    auto file = inner_->Open(path, options);
    if (!file) return file.GetStatus();
    return WrapFile(std::move(*file));
  }
  Status Rename(const std::string& from, const std::string& to) override { return inner_->Rename(from, to); }
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return inner_->RenameNoReplace(from, to);
  }
  Status Remove(const std::string& path) override { return inner_->Remove(path); }
  Status SyncFolder(const std::string& folder) override { return inner_->SyncFolder(folder); }
  Status SyncFolderIn(int folder, const std::string& shown) override { return inner_->SyncFolderIn(folder, shown); }
  Result<FileInfo> Stat(const std::string& path) override { return inner_->Stat(path); }
  Status CreateFolders(const std::string& path) override { return inner_->CreateFolders(path); }
  Status CreateFoldersBeneath(const std::string& base, const std::string& relative) override {
    return inner_->CreateFoldersBeneath(base, relative);
  }
  Status RenameInFolder(int folder, const std::string& from, const std::string& to, bool replace) override {
    return inner_->RenameInFolder(folder, from, to, replace);
  }

 protected:
  // The file handed to the caller for a file the wrapped file system opened.
  virtual std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) {
    return std::make_unique<ForwardingFile>(std::move(file));
  }
  FileSystem& Inner() { return *inner_; }

 private:
  std::shared_ptr<FileSystem> inner_;
};

}  // namespace qv
