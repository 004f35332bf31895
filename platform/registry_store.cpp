#include "platform/registry_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/registry_machines.h"
#include "platform/trusted_link.h"
#include "platform/unique_fd.h"

namespace qv {
namespace {

constexpr const char* kValuesFile = ".values";
constexpr const char* kLockFile = ".lock";
// Temporary values files of earlier builds (".values.tmp.XXXXXX"); the
// current ones are AtomicFile's (IsAtomicFileTemporary).
constexpr std::string_view kEarlierTempPrefix = ".values.tmp";
constexpr mode_t kFileMode = kSharedFileMode;
constexpr size_t kMaxKeyPartLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

std::string ErrnoText(int error) { return std::strerror(error); }

RegistryStatus IoFailure(const std::string& what, const std::filesystem::path& path, int error) {
  return RegistryStatus::Fail(RegistryError::kIo, what + " " + path.string() + ": " + ErrnoText(error));
}

RegistryStatus FromStatus(RegistryError error, const Status& status) {
  return RegistryStatus::Fail(error, status.Text());
}

std::shared_ptr<FileSystem> OrPosix(std::shared_ptr<FileSystem> fileSystem) {
  return fileSystem ? std::move(fileSystem) : PosixFileSystem();
}

// The entry of `parent` named `part`, matched ASCII-case-insensitively when
// there is no entry of exactly that name. Store files (".") never match.
std::optional<std::string> FindEntry(const std::filesystem::path& parent, const std::string& part) {
  struct stat st{};
  if (::lstat((parent / part).c_str(), &st) == 0) return part;
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.empty() && name.front() != '.' && RegistryNamesEqual(name, part)) {
      found = std::string(name);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// The folder of a key, resolved part by part below the root. Refuses a part
// that is a symbolic link or not a folder, so nothing leads out of the root.
// Folders it creates (the root included) get mode 2770 whatever the umask.
RegistryStatus ResolveKey(FileSystem& files, const std::filesystem::path& root, const std::vector<std::string>& parts,
                          bool create, std::filesystem::path& folder) {
  // A store folder below the data folder is reached as every configured
  // folder is: a link in its place is followed only when root or this
  // program's account owns it, and another account's is refused and named.
  const std::string dataFolder = DataFolder().string();
  if (PathBelowFolder(dataFolder, root.string())) {
    if (auto held = OpenConfiguredFolder(root.string(), dataFolder, create); !held) {
      const Status& status = held.GetStatus();
      if (status.Code() == StatusCode::kNotFound) {
        return RegistryStatus::Fail(RegistryError::kNotFound,
                                    "the registry folder " + root.string() + " does not exist");
      }
      return FromStatus(RegistryError::kIo, status);
    }
  }
  struct stat st{};
  if (::stat(root.c_str(), &st) != 0) {
    if (errno != ENOENT || !create) {
      return errno == ENOENT ? RegistryStatus::Fail(RegistryError::kNotFound,
                                                    "the registry folder " + root.string() + " does not exist")
                             : IoFailure("cannot reach the registry folder", root, errno);
    }
    if (Status made = files.CreateFolders(root.string()); !made) {
      return FromStatus(RegistryError::kIo, made.Context("cannot create the registry folder"));
    }
  } else if (!S_ISDIR(st.st_mode)) {
    return RegistryStatus::Fail(RegistryError::kIo, "the registry folder " + root.string() + " is not a folder");
  }
  folder = root;
  for (const auto& part : parts) {
    auto entry = FindEntry(folder, part);
    if (!entry) {
      if (!create) {
        return RegistryStatus::Fail(RegistryError::kNotFound, "no key \"" + part + "\" in " + folder.string());
      }
      if (Status made = files.CreateFolders((folder / part).string()); !made) {
        return FromStatus(RegistryError::kIo, made.Context("cannot create the key folder"));
      }
      entry = FindEntry(folder, part);
      if (!entry) return RegistryStatus::Fail(RegistryError::kIo, "the key folder " + (folder / part).string() +
                                                                       " vanished while it was created");
    }
    const auto next = folder / *entry;
    auto info = files.Stat(next.string());
    if (!info) return FromStatus(RegistryError::kIo, info.GetStatus().Context("cannot reach the key folder"));
    if (info->kind == FileInfo::Kind::kLink) {
      return RegistryStatus::Fail(RegistryError::kBadName,
                                  "the key folder " + next.string() + " is a symbolic link; the store refuses it");
    }
    if (info->kind != FileInfo::Kind::kFolder) {
      return RegistryStatus::Fail(RegistryError::kIo, "the key entry " + next.string() + " is not a folder");
    }
    folder = next;
  }
  return {};
}

std::string JoinKey(const std::vector<std::string>& parts) {
  std::string path;
  for (const auto& part : parts) path += "\\" + part;
  return path.empty() ? "\\" : path;
}

RegistryStatus TooLarge(const std::filesystem::path& file) {
  return RegistryStatus::Fail(RegistryError::kDamaged, file.string() + ": file larger than " +
                                                           std::to_string(kMaxRegistryFileSize) + " bytes");
}

// Reads and decodes a key's values file. The open does not block and takes
// nothing but a regular file: a link, folder, named pipe or device there is
// damage, reported at once.
RegistryStatus ReadValuesFile(FileSystem& files, const std::filesystem::path& file, RegistryValues& values) {
  values.Clear();
  FileOpenOptions options;
  options.mode = FileOpenMode::kRead;
  options.followLinks = false;
  auto opened = files.Open(file.string(), options);
  if (!opened) {
    const Status& status = opened.GetStatus();
    if (status.Code() == StatusCode::kNotFound) {
      auto folder = files.Stat(file.parent_path().string());
      if (!folder || folder->kind != FileInfo::Kind::kFolder) {
        return RegistryStatus::Fail(RegistryError::kNotFound,
                                    "the key folder " + file.parent_path().string() + " no longer exists");
      }
      return {};  // a key without values
    }
    if (status.Code() == StatusCode::kNotRegularFile) {
      return FromStatus(RegistryError::kDamaged, status.WithReason(status.Reason() + "; the store refuses it"));
    }
    return FromStatus(RegistryError::kIo, status);
  }
  File& in = **opened;
  auto size = in.Size();
  if (!size) return FromStatus(RegistryError::kIo, size.GetStatus());
  if (*size > kMaxRegistryFileSize) return TooLarge(file);
  // One byte more than the limit tells a file that grew meanwhile.
  std::string text(static_cast<size_t>(*size) + 1, '\0');
  size_t done = 0;
  for (;;) {
    auto read = in.ReadAt(text.data() + done, text.size() - done, done);
    if (!read) return FromStatus(RegistryError::kIo, read.GetStatus());
    done += *read;
    if (*read == 0 || done < text.size()) break;
    if (done > kMaxRegistryFileSize) return TooLarge(file);
    text.resize(std::min(text.size() * 2, kMaxRegistryFileSize + 1));
  }
  text.resize(done);
  std::string error;
  if (!DecodeRegistryValues(text, values, error)) {
    return RegistryStatus::Fail(RegistryError::kDamaged, "damaged values file " + file.string() + ": " + error);
  }
  return {};
}

// Replaces the values file whole through AtomicFile: temporary file, write,
// fsync, rename, then fsync of the folder so that the rename itself is
// durable.
RegistryStatus ReplaceValuesFile(const std::shared_ptr<FileSystem>& files, const std::filesystem::path& folder,
                                 const RegistryValues& values) {
  const std::string text = EncodeRegistryValues(values);
  if (text.size() > kMaxRegistryFileSize) {
    return RegistryStatus::Fail(RegistryError::kIo, "the values of " + folder.string() + " would exceed " +
                                                         std::to_string(kMaxRegistryFileSize) + " bytes");
  }
  AtomicFileOptions options;
  options.mode = kFileMode;
  options.fileSystem = files;
  std::string error;
  if (WriteFileAtomically(folder / kValuesFile, text, &error, options) != AtomicFileStatus::kOk) {
    return RegistryStatus::Fail(RegistryError::kIo, error);
  }
  return {};
}

// Temporary files left by a writer that died: only the lock holder writes
// them, so while we hold the lock every one of them is stale.
void RemoveStaleTemporaries(FileSystem& files, const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (IsAtomicFileTemporary(name, folder / kValuesFile) || name.starts_with(kEarlierTempPrefix)) {
      stale.emplace_back(name);
    }
  }
  ::closedir(dir);
  for (const auto& name : stale) (void)files.Remove((folder / name).string());
}

// Opens the key's lock file (creating it 0660 the first time) and waits for
// an exclusive flock on it. The open does not block, and anything but a
// regular file there is refused: a named pipe would otherwise hang it.
RegistryStatus LockKey(const std::filesystem::path& folder, UniqueFd& lock) {
  const auto file = folder / kLockFile;
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, kFileMode));
  if (fd.IsOpen()) {
    ::fchmod(fd.Get(), kFileMode);
  } else if (errno == EEXIST) {
    fd.Reset(::open(file.c_str(), O_RDWR | kFlags));
    if (!fd.IsOpen() && errno == EACCES) fd.Reset(::open(file.c_str(), O_RDONLY | kFlags));
  }
  if (!fd.IsOpen()) {
    if (errno == ENOENT) {
      return RegistryStatus::Fail(RegistryError::kNotFound, "the key folder " + folder.string() + " no longer exists");
    }
    if (errno == ELOOP) {
      return RegistryStatus::Fail(RegistryError::kIo, "cannot open the lock file " + file.string() +
                                                          ": it is a symbolic link; the store refuses it");
    }
    return IoFailure("cannot open the lock file", file, errno);
  }
  struct stat st{};
  if (::fstat(fd.Get(), &st) != 0) return IoFailure("cannot examine the lock file", file, errno);
  if (!S_ISREG(st.st_mode)) {
    return RegistryStatus::Fail(RegistryError::kIo,
                                "cannot open the lock file " + file.string() + ": it is not a regular file");
  }
  while (::flock(fd.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return IoFailure("cannot lock", file, errno);
  }
  lock = std::move(fd);
  return {};
}

}  // namespace

RegistryStatus SplitRegistryKeyPath(std::string_view key, std::vector<std::string>& parts) {
  parts.clear();
  if (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  if (key.empty()) return {};
  size_t start = 0;
  for (;;) {
    const size_t end = key.find('\\', start);
    const std::string_view part = key.substr(start, end == std::string_view::npos ? end : end - start);
    const auto bad = [&](const std::string& why) {
      parts.clear();
      return RegistryStatus::Fail(RegistryError::kBadName, "key name \"" + std::string(key) + "\": " + why);
    };
    if (part.empty()) return bad("empty part");
    if (part == "." || part == "..") {
      std::string reason(1, '"');
      reason += part;
      reason += "\" is not a key name";
      return bad(reason);
    }
    if (part.front() == '.') return bad("a key name may not begin with \".\"");
    if (part.find('/') != std::string_view::npos) return bad("\"/\" is not allowed in a key name");
    if (part.find('\0') != std::string_view::npos) return bad("a zero byte is not allowed in a key name");
    if (part.size() > kMaxKeyPartLength) return bad("a part is longer than 255 bytes");
    parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

RegistryStatus CheckRegistryValueName(std::string_view name) {
  if (name.empty()) return RegistryStatus::Fail(RegistryError::kBadName, "empty value name");
  if (name.find('\0') != std::string_view::npos) {
    return RegistryStatus::Fail(RegistryError::kBadName, "a zero byte is not allowed in a value name");
  }
  if (name.size() > kMaxValueNameLength) {
    return RegistryStatus::Fail(RegistryError::kBadName, "value name longer than 16383 bytes");
  }
  return {};
}

RegistryStore::RegistryStore(std::filesystem::path root, std::shared_ptr<FileSystem> fileSystem)
    : root_(std::move(root)), fileSystem_(OrPosix(std::move(fileSystem))) {}

RegistryKey::RegistryKey(std::filesystem::path folder, std::string path, std::shared_ptr<FileSystem> fileSystem)
    : folder_(std::move(folder)), path_(std::move(path)), fileSystem_(OrPosix(std::move(fileSystem))) {}

RegistryStore RegistryStore::Local() { return RegistryStore(LocalRegistryRoot()); }

std::optional<RegistryStore> RegistryStore::ForMachine(std::string_view machine, RegistryStatus* status) {
  std::string error;
  auto root = RegistryRootForMachine(machine, &error);
  if (!root) {
    if (status != nullptr) *status = RegistryStatus::Fail(RegistryError::kUnreachable, error);
    return std::nullopt;
  }
  if (status != nullptr) *status = {};
  return RegistryStore(*root);
}

RegistryStatus RegistryStore::OpenKey(std::string_view key, bool create, std::optional<RegistryKey>& out) const {
  out.reset();
  std::vector<std::string> parts;
  if (auto status = SplitRegistryKeyPath(key, parts); !status.Ok()) return status;
  std::filesystem::path folder;
  if (auto status = ResolveKey(*fileSystem_, root_, parts, create, folder); !status.Ok()) return status;
  out.emplace(folder, JoinKey(parts), fileSystem_);
  return {};
}

bool RegistryStore::KeyExists(std::string_view key) const {
  std::optional<RegistryKey> opened;
  return OpenKey(key, false, opened).Ok();
}

RegistryStatus RegistryStore::DeleteKey(std::string_view key) const {
  std::vector<std::string> parts;
  if (auto status = SplitRegistryKeyPath(key, parts); !status.Ok()) return status;
  if (parts.empty()) return RegistryStatus::Fail(RegistryError::kBadName, "the root key cannot be removed");
  std::filesystem::path folder;
  if (auto status = ResolveKey(*fileSystem_, root_, parts, false, folder); !status.Ok()) return status;
  // A name that no key can have (keys never begin with "."), unique per call.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto aside = folder.parent_path() / (".deleted." + std::to_string(::getpid()) + "." +
                                             std::to_string(stamp) + "." + std::to_string(counter++));
  if (Status moved = fileSystem_->Rename(folder.string(), aside.string()); !moved) {
    if (moved.Code() == StatusCode::kNotFound) {
      return RegistryStatus::Fail(RegistryError::kNotFound, "no key " + JoinKey(parts));
    }
    return FromStatus(RegistryError::kIo, moved.Context("cannot remove the key folder"));
  }
  std::error_code ec;
  std::filesystem::remove_all(aside, ec);
  if (ec) {
    return RegistryStatus::Fail(RegistryError::kIo, "the key was removed but its folder " + aside.string() +
                                                        " could not be cleared: " + ec.message());
  }
  return {};
}

RegistryStatus RegistryKey::Load(RegistryValues& values) const {
  return ReadValuesFile(*fileSystem_, folder_ / kValuesFile, values);
}

RegistryStatus RegistryKey::Update(const std::function<bool(RegistryValues&)>& change) const {
  UniqueFd lock;
  if (auto status = LockKey(folder_, lock); !status.Ok()) return status;
  RemoveStaleTemporaries(*fileSystem_, folder_);
  RegistryValues values;
  if (auto status = Load(values); !status.Ok()) return status;
  if (!change(values)) return {};
  for (const auto& entry : values.Entries()) {
    if (auto status = CheckRegistryValueName(entry.first); !status.Ok()) return status;
  }
  return ReplaceValuesFile(fileSystem_, folder_, values);
  // The lock is released when `lock` closes.
}

RegistryStatus RegistryKey::Read(std::string_view name, RegistryValue& value) const {
  RegistryValues values;
  if (auto status = Load(values); !status.Ok()) return status;
  const RegistryValue* found = values.Find(name);
  if (found == nullptr) {
    return RegistryStatus::Fail(RegistryError::kNotFound, "no value \"" + std::string(name) + "\" in " + path_);
  }
  value = *found;
  return {};
}

RegistryStatus RegistryKey::Write(std::string_view name, RegistryValue value) const {
  if (auto status = CheckRegistryValueName(name); !status.Ok()) return status;
  return Update([&](RegistryValues& values) {
    values.Set(name, std::move(value));
    return true;
  });
}

RegistryStatus RegistryKey::DeleteValue(std::string_view name) const {
  bool existed = false;
  auto status = Update([&](RegistryValues& values) {
    existed = values.Erase(name);
    return existed;
  });
  if (status.Ok() && !existed) {
    return RegistryStatus::Fail(RegistryError::kNotFound, "no value \"" + std::string(name) + "\" in " + path_);
  }
  return status;
}

std::vector<std::string> RegistryKey::SubKeyNames() const {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    struct stat st{};
    if (::lstat((folder_ / std::string(name)).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qv
