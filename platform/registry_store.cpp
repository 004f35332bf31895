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

#include "platform/registry_machines.h"

namespace qv {
namespace {

constexpr const char* kValuesFile = ".values";
constexpr const char* kLockFile = ".lock";
constexpr const char* kTempPrefix = ".values.tmp.";
constexpr mode_t kFileMode = 0660;
constexpr mode_t kFolderMode = 02770;
constexpr size_t kMaxKeyPartLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

std::string ErrnoText(int error) { return std::strerror(error); }

RegistryStatus IoFailure(const std::string& what, const std::filesystem::path& path, int error) {
  return RegistryStatus::Fail(RegistryError::kIo, what + " " + path.string() + ": " + ErrnoText(error));
}

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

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

RegistryStatus MakeFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), kFolderMode) != 0) {
    if (errno == EEXIST) return {};
    return IoFailure("cannot create the key folder", folder, errno);
  }
  ::chmod(folder.c_str(), kFolderMode);  // mkdir's mode passed through the umask
  return {};
}

// The folder of a key, resolved part by part below the root. Refuses a part
// that is a symbolic link or not a folder, so nothing leads out of the root.
RegistryStatus ResolveKey(const std::filesystem::path& root, const std::vector<std::string>& parts, bool create,
                          std::filesystem::path& folder) {
  struct stat st{};
  if (::stat(root.c_str(), &st) != 0) {
    if (errno != ENOENT || !create) {
      return errno == ENOENT ? RegistryStatus::Fail(RegistryError::kNotFound,
                                                    "the registry folder " + root.string() + " does not exist")
                             : IoFailure("cannot reach the registry folder", root, errno);
    }
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return RegistryStatus::Fail(RegistryError::kIo, "cannot create the registry folder " + root.string() +
                                                                ": " + ec.message());
    ::chmod(root.c_str(), kFolderMode);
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
      if (auto status = MakeFolder(folder / part); !status.Ok()) return status;
      entry = FindEntry(folder, part);
      if (!entry) return RegistryStatus::Fail(RegistryError::kIo, "the key folder " + (folder / part).string() +
                                                                       " vanished while it was created");
    }
    const auto next = folder / *entry;
    if (::lstat(next.c_str(), &st) != 0) return IoFailure("cannot reach the key folder", next, errno);
    if (S_ISLNK(st.st_mode)) {
      return RegistryStatus::Fail(RegistryError::kBadName,
                                  "the key folder " + next.string() + " is a symbolic link; the store refuses it");
    }
    if (!S_ISDIR(st.st_mode)) {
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

RegistryStatus ReadValuesFile(const std::filesystem::path& file, RegistryValues& values) {
  values.Clear();
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.Get() < 0) {
    if (errno == ENOENT) {
      struct stat folder{};
      if (::stat(file.parent_path().c_str(), &folder) != 0) {
        return RegistryStatus::Fail(RegistryError::kNotFound,
                                    "the key folder " + file.parent_path().string() + " no longer exists");
      }
      return {};  // a key without values
    }
    if (errno == ELOOP) {
      return RegistryStatus::Fail(RegistryError::kDamaged, file.string() + " is a symbolic link; the store refuses it");
    }
    return IoFailure("cannot open", file, errno);
  }
  struct stat st{};
  if (::fstat(fd.Get(), &st) != 0) return IoFailure("cannot read", file, errno);
  if (!S_ISREG(st.st_mode)) return RegistryStatus::Fail(RegistryError::kDamaged, file.string() + " is not a file");
  if (static_cast<uint64_t>(st.st_size) > kMaxRegistryFileSize) {
    return RegistryStatus::Fail(RegistryError::kDamaged, file.string() + ": file larger than " +
                                                             std::to_string(kMaxRegistryFileSize) + " bytes");
  }
  std::string text;
  text.reserve(static_cast<size_t>(st.st_size));
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoFailure("cannot read", file, errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxRegistryFileSize) {
      return RegistryStatus::Fail(RegistryError::kDamaged, file.string() + ": file larger than " +
                                                               std::to_string(kMaxRegistryFileSize) + " bytes");
    }
  }
  std::string error;
  if (!DecodeRegistryValues(text, values, error)) {
    return RegistryStatus::Fail(RegistryError::kDamaged, "damaged values file " + file.string() + ": " + error);
  }
  return {};
}

RegistryStatus WriteAll(int fd, const std::string& data, const std::filesystem::path& file) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoFailure("cannot write", file, errno);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

// Replaces the values file whole: temporary file, write, fsync, rename, then
// fsync of the folder so that the rename itself is durable.
RegistryStatus ReplaceValuesFile(const std::filesystem::path& folder, const RegistryValues& values) {
  const std::string text = EncodeRegistryValues(values);
  if (text.size() > kMaxRegistryFileSize) {
    return RegistryStatus::Fail(RegistryError::kIo, "the values of " + folder.string() + " would exceed " +
                                                         std::to_string(kMaxRegistryFileSize) + " bytes");
  }
  std::string temp = (folder / (std::string(kTempPrefix) + "XXXXXX")).string();
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.Get() < 0) return IoFailure("cannot create a temporary file in", folder, errno);
  auto fail = [&](RegistryStatus status) {
    fd.Reset();
    ::unlink(temp.c_str());
    return status;
  };
  if (::fchmod(fd.Get(), kFileMode) != 0) return fail(IoFailure("cannot set the mode of", temp, errno));
  if (auto status = WriteAll(fd.Get(), text, temp); !status.Ok()) return fail(status);
  if (::fsync(fd.Get()) != 0) return fail(IoFailure("cannot flush", temp, errno));
  if (::close(fd.Release()) != 0) return fail(IoFailure("cannot close", temp, errno));
  const auto target = folder / kValuesFile;
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(IoFailure("cannot replace", target, errno));
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
  return {};
}

// Temporary files left by a writer that died: only the lock holder writes
// them, so while we hold the lock every one of them is stale.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.rfind(kTempPrefix, 0) == 0) stale.emplace_back(name);
  }
  ::closedir(dir);
  for (const auto& name : stale) ::unlink((folder / name).c_str());
}

RegistryStatus LockKey(const std::filesystem::path& folder, Fd& lock) {
  const auto file = folder / kLockFile;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd >= 0) {
    ::fchmod(fd, kFileMode);
  } else if (errno == EEXIST) {
    fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == EACCES) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    if (errno == ENOENT) {
      return RegistryStatus::Fail(RegistryError::kNotFound, "the key folder " + folder.string() + " no longer exists");
    }
    return IoFailure("cannot open the lock file", file, errno);
  }
  lock.Reset(fd);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return IoFailure("cannot lock", file, errno);
  }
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
  if (auto status = ResolveKey(root_, parts, create, folder); !status.Ok()) return status;
  out.emplace(folder, JoinKey(parts));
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
  if (auto status = ResolveKey(root_, parts, false, folder); !status.Ok()) return status;
  // A name that no key can have (keys never begin with "."), unique per call.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto aside = folder.parent_path() / (".deleted." + std::to_string(::getpid()) + "." +
                                             std::to_string(stamp) + "." + std::to_string(counter++));
  if (::rename(folder.c_str(), aside.c_str()) != 0) {
    if (errno == ENOENT) return RegistryStatus::Fail(RegistryError::kNotFound, "no key " + JoinKey(parts));
    return IoFailure("cannot remove the key folder", folder, errno);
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
  return ReadValuesFile(folder_ / kValuesFile, values);
}

RegistryStatus RegistryKey::Update(const std::function<bool(RegistryValues&)>& change) const {
  Fd lock;
  if (auto status = LockKey(folder_, lock); !status.Ok()) return status;
  RemoveStaleTemporaries(folder_);
  RegistryValues values;
  if (auto status = Load(values); !status.Ok()) return status;
  if (!change(values)) return {};
  for (const auto& entry : values.Entries()) {
    if (auto status = CheckRegistryValueName(entry.first); !status.Ok()) return status;
  }
  return ReplaceValuesFile(folder_, values);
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
