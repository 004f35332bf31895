#include "tests/support/faulty_file_system.h"

#include <cerrno>

namespace qv::test {
namespace {

class FaultyFile final : public File {
 public:
  FaultyFile(std::unique_ptr<File> inner, FaultyFileSystem* owner) : inner_(std::move(inner)), owner_(owner) {}

  Result<std::size_t> ReadAt(void* destination, std::size_t size, std::uint64_t offset) override {
    return inner_->ReadAt(destination, size, offset);
  }
  Status WriteAt(const void* data, std::size_t size, std::uint64_t offset) override {
    if (owner_->Count("write " + Path())) {
      (void)inner_->WriteAt(data, size / 2, offset);
      return Status::FromErrno(ENOSPC, Path(), "cannot write");
    }
    return inner_->WriteAt(data, size, offset);
  }
  Status Append(const void* data, std::size_t size) override {
    if (owner_->Count("write " + Path())) {
      (void)inner_->Append(data, size / 2);
      return Status::FromErrno(ENOSPC, Path(), "cannot append to");
    }
    return inner_->Append(data, size);
  }
  Status Sync() override {
    if (owner_->Count("sync " + Path())) return Status::FromErrno(EIO, Path(), "cannot flush");
    return inner_->Sync();
  }
  Result<std::uint64_t> Size() override { return inner_->Size(); }
  Status Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  Result<FileLockResult> LockWrite(bool wait) override { return inner_->LockWrite(wait); }
  Result<bool> StillAt(const std::string& path) override { return inner_->StillAt(path); }
  const std::string& Path() const override { return inner_->Path(); }

 private:
  std::unique_ptr<File> inner_;
  FaultyFileSystem* owner_;
};

}  // namespace

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<FileSystem> inner) : inner_(std::move(inner)) {}

void FaultyFileSystem::FailAt(int operation) {
  std::lock_guard hold(lock_);
  failAt_ = operation;
}

void FaultyFileSystem::Reset() {
  std::lock_guard hold(lock_);
  count_ = 0;
  log_.clear();
}

int FaultyFileSystem::Operations() const {
  std::lock_guard hold(lock_);
  return count_;
}

std::vector<std::string> FaultyFileSystem::Log() const {
  std::lock_guard hold(lock_);
  return log_;
}

bool FaultyFileSystem::Count(const std::string& what) {
  std::lock_guard hold(lock_);
  const bool fail = count_ == failAt_;
  ++count_;
  log_.push_back(fail ? what + " (failed)" : what);
  return fail;
}

Result<std::unique_ptr<File>> FaultyFileSystem::Open(const std::string& path, const FileOpenOptions& options) {
  auto file = inner_->Open(path, options);
  if (!file) return file.GetStatus();
  return std::unique_ptr<File>(std::make_unique<FaultyFile>(std::move(*file), this));
}

Status FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Count("rename " + from + " " + to)) return Status::FromErrno(EIO, to, "cannot rename " + from + " to");
  return inner_->Rename(from, to);
}

Status FaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (Count("rename " + from + " " + to)) return Status::FromErrno(EIO, to, "cannot rename " + from + " to");
  return inner_->RenameNoReplace(from, to);
}

Status FaultyFileSystem::Remove(const std::string& path) { return inner_->Remove(path); }

Status FaultyFileSystem::SyncFolder(const std::string& folder) {
  if (Count("sync-folder " + folder)) return Status::FromErrno(EIO, folder, "cannot flush the folder");
  return inner_->SyncFolder(folder);
}

Result<FileInfo> FaultyFileSystem::Stat(const std::string& path) { return inner_->Stat(path); }

Status FaultyFileSystem::CreateFolders(const std::string& path) { return inner_->CreateFolders(path); }

}  // namespace qv::test
