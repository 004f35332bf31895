#include "tests/support/faulty_file_system.h"

#include "tests/support/file_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv::test {
namespace {

class FaultyFile final : public ForwardingFile {
 public:
  FaultyFile(std::unique_ptr<File> inner, FaultyFileSystem* owner, std::uint64_t inode)
      : ForwardingFile(std::move(inner)), owner_(owner), inode_(inode) {}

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
    Status synced = Inner().Sync();
    if (synced && inode_ != 0) owner_->Flushed(inode_);
    return synced;
  }

 private:
  FaultyFileSystem* owner_;
  std::uint64_t inode_;  // 0 when the file lies outside the tracked folder
};

std::vector<std::uint8_t> BytesOf(const std::string& path) { return ReadFileBytes(path); }

struct Present {
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  mode_t mode = 0;
};

// The regular files of one folder (not below it), by name.
std::map<std::string, Present> RegularFilesIn(const std::filesystem::path& folder) {
  std::map<std::string, Present> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    files[entry.path().filename().string()] =
        Present{static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
                static_cast<mode_t>(info.st_mode & 07777)};
  }
  return files;
}

// The folder and every folder below it.
std::vector<std::filesystem::path> FoldersFrom(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> folders = {root};
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) folders.push_back(it->path());
  }
  return folders;
}

void WriteWithMode(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  (void)::fchmod(fd, mode);
  ::close(fd);
}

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

bool FaultyFileSystem::Below(const std::string& path) const {
  if (tracked_.empty()) return false;
  const std::string normal = std::filesystem::path(path).lexically_normal().string();
  return normal.size() > tracked_.size() && normal.starts_with(tracked_) && normal[tracked_.size()] == '/';
}

std::uint64_t FaultyFileSystem::InodeAt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::uint64_t>(info.st_ino);
}

void FaultyFileSystem::TrackPowerCuts(const std::string& folder) {
  std::lock_guard hold(lock_);
  TrackLocked(folder);
}

void FaultyFileSystem::TrackLocked(const std::string& folder) {
  tracked_ = std::filesystem::path(folder).lexically_normal().string();
  while (tracked_.size() > 1 && tracked_.back() == '/') tracked_.pop_back();
  files_.clear();
  lasting_.clear();
  for (const std::filesystem::path& each : FoldersFrom(tracked_)) {
    Names& names = lasting_[each.string()];
    for (const auto& [name, present] : RegularFilesIn(each)) {
      const std::string path = (each / name).string();
      names[name] = present.inode;
      files_[present.inode] = Tracked{path, BytesOf(path)};
    }
  }
}

Result<std::unique_ptr<File>> FaultyFileSystem::Open(const std::string& path, const FileOpenOptions& options) {
  bool tracking = false;
  bool existed = false;
  {
    std::lock_guard hold(lock_);
    tracking = Below(path);
    if (tracking) existed = InodeAt(path) != 0;
  }
  auto file = ForwardingFileSystem::Open(path, options);
  if (!file || !tracking) return file;
  std::lock_guard hold(lock_);
  const std::uint64_t inode = InodeAt(path);
  if (inode != 0 && files_.find(inode) == files_.end()) {
    // A file this open created has nothing on the disk yet; one the test
    // wrote itself counts as being there, name and bytes.
    files_[inode] = Tracked{path, existed ? BytesOf(path) : std::vector<std::uint8_t>()};
    if (existed) {
      const std::filesystem::path at(path);
      lasting_[at.parent_path().string()].emplace(at.filename().string(), inode);
    }
  }
  return file;
}

std::unique_ptr<File> FaultyFileSystem::WrapFile(std::unique_ptr<File> file) {
  std::uint64_t inode = 0;
  {
    std::lock_guard hold(lock_);
    if (Below(file->Path())) inode = InodeAt(file->Path());
  }
  return std::make_unique<FaultyFile>(std::move(file), this, inode);
}

void FaultyFileSystem::Flushed(std::uint64_t inode) {
  std::lock_guard hold(lock_);
  const auto found = files_.find(inode);
  if (found == files_.end()) {
    return;
  }
  // Read from the name it was last seen at, while that still names it.
  if (InodeAt(found->second.path) == inode) found->second.flushed = BytesOf(found->second.path);
}

Status FaultyFileSystem::Renamed(const std::string& from, const std::string& to, bool replace, int folder) {
  if (Count("rename " + from + " " + to)) return Status::FromErrno(EIO, to, "cannot rename " + from + " to");
  const std::uint64_t inode = InodeAt(from);
  Status renamed = folder >= 0  ? ForwardingFileSystem::RenameInFolder(folder, from, to, replace)
                   : replace    ? ForwardingFileSystem::Rename(from, to)
                                : ForwardingFileSystem::RenameNoReplace(from, to);
  std::lock_guard hold(lock_);
  const auto found = files_.find(inode);
  if (renamed && found != files_.end()) found->second.path = to;
  return renamed;
}

Status FaultyFileSystem::Rename(const std::string& from, const std::string& to) { return Renamed(from, to, true); }

Status FaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  return Renamed(from, to, false);
}

Status FaultyFileSystem::RenameInFolder(int folder, const std::string& from, const std::string& to, bool replace) {
  return Renamed(from, to, replace, folder);
}

Status FaultyFileSystem::SyncFolder(const std::string& folder) { return FolderSynced(folder, -1); }

Status FaultyFileSystem::SyncFolderIn(int folder, const std::string& shown) { return FolderSynced(shown, folder); }

Status FaultyFileSystem::FolderSynced(const std::string& folder, int held) {
  if (Count("sync-folder " + folder)) return Status::FromErrno(EIO, folder, "cannot flush the folder");
  Status synced = held >= 0 ? ForwardingFileSystem::SyncFolderIn(held, folder) : ForwardingFileSystem::SyncFolder(folder);
  std::lock_guard hold(lock_);
  const std::string normal = std::filesystem::path(folder.empty() ? "." : folder).lexically_normal().string();
  if (synced && (normal == tracked_ || Below(normal))) {
    Names& names = lasting_[normal];
    names.clear();
    for (const auto& [name, present] : RegularFilesIn(normal)) {
      names[name] = present.inode;
      if (files_.find(present.inode) == files_.end()) {
        const std::string path = (std::filesystem::path(normal) / name).string();
        files_[present.inode] = Tracked{path, BytesOf(path)};
      }
    }
  }
  return synced;
}

void FaultyFileSystem::CutPower(Unsynced unsynced) {
  std::lock_guard hold(lock_);
  if (tracked_.empty()) return;
  // First what the machine holds now, then the files as the disk kept them.
  std::map<std::uint64_t, Present> present;
  std::vector<std::pair<std::filesystem::path, std::map<std::string, Present>>> folders;
  for (const std::filesystem::path& folder : FoldersFrom(tracked_)) {
    folders.emplace_back(folder, RegularFilesIn(folder));
    for (const auto& [name, file] : folders.back().second) present[file.inode] = file;
  }
  for (const auto& [folder, files] : folders) {
    for (const auto& [name, file] : files) {
      if (files_.count(file.inode) != 0) std::filesystem::remove(folder / name);
    }
    const auto lasting = lasting_.find(folder.string());
    if (lasting == lasting_.end()) continue;
    for (const auto& [name, inode] : lasting->second) {
      const auto tracked = files_.find(inode);
      if (tracked == files_.end()) continue;
      std::vector<std::uint8_t> bytes = tracked->second.flushed;
      const auto now = present.find(inode);
      if (unsynced == Unsynced::kZeros && now != present.end()) {
        bytes.resize(static_cast<std::size_t>(now->second.size), 0);
      }
      WriteWithMode(folder / name, bytes, now != present.end() ? now->second.mode : mode_t{0660});
    }
  }
  TrackLocked(tracked_);
}

}  // namespace qv::test
