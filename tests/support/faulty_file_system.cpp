#include "tests/support/faulty_file_system.h"

#include <cerrno>

namespace qv::test {
namespace {

class FaultyFile final : public ForwardingFile {
 public:
  FaultyFile(std::unique_ptr<File> inner, FaultyFileSystem* owner) : ForwardingFile(std::move(inner)), owner_(owner) {}

  Status WriteAt(const void* data, std::size_t size, std::uint64_t offset) override {
    if (owner_->Count("write " + Path())) {
      (void)Inner().WriteAt(data, size / 2, offset);
      return Status::FromErrno(ENOSPC, Path(), "cannot write");
    }
    return Inner().WriteAt(data, size, offset);
  }
  Status Append(const void* data, std::size_t size) override {
    if (owner_->Count("write " + Path())) {
      (void)Inner().Append(data, size / 2);
      return Status::FromErrno(ENOSPC, Path(), "cannot append to");
    }
    return Inner().Append(data, size);
  }
  Status Sync() override {
    if (owner_->Count("sync " + Path())) return Status::FromErrno(EIO, Path(), "cannot flush");
    return Inner().Sync();
  }

 private:
  FaultyFileSystem* owner_;
};

}  // namespace

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<FileSystem> inner) : ForwardingFileSystem(std::move(inner)) {}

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

std::unique_ptr<File> FaultyFileSystem::WrapFile(std::unique_ptr<File> file) {
  return std::make_unique<FaultyFile>(std::move(file), this);
}

Status FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Count("rename " + from + " " + to)) return Status::FromErrno(EIO, to, "cannot rename " + from + " to");
  return ForwardingFileSystem::Rename(from, to);
}

Status FaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (Count("rename " + from + " " + to)) return Status::FromErrno(EIO, to, "cannot rename " + from + " to");
  return ForwardingFileSystem::RenameNoReplace(from, to);
}

Status FaultyFileSystem::SyncFolder(const std::string& folder) {
  if (Count("sync-folder " + folder)) return Status::FromErrno(EIO, folder, "cannot flush the folder");
  return ForwardingFileSystem::SyncFolder(folder);
}

}  // namespace qv::test
