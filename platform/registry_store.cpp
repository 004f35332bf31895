#include "platform/registry_store.h"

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
#include "platform/beneath_open.h"
#include "platform/data_folder.h"
#include "platform/registry_machines.h"
#include "platform/tree_removal.h"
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

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// The store's folder, reached once: one below the data folder as every
// configured folder is (a link in its place followed only when root or this
// program's account owns it, another account's refused and named), one
// elsewhere as it stands. With `create` it is made (2770) when missing.
RegistryStatus ReachRoot(const std::filesystem::path& root, bool create, UniqueFd& held) {
  auto opened = OpenConfiguredFolder(root.string(), DataFolder().string(), create);
  if (!opened) {
    const Status& status = opened.GetStatus();
    if (status.Code() == StatusCode::kNotFound) {
      return RegistryStatus::Fail(RegistryError::kNotFound, "the registry folder " + root.string() + " does not exist");
    }
    return FromStatus(RegistryError::kIo, status);
  }
  held = std::move(*opened);
  return {};
}

// Why the entry `name` of the open folder `folder` (shown as `shown`) cannot
// be gone through as a key's folder: a symbolic link (whoever owns it) or
// anything but a folder.
RegistryStatus RefusedEntry(int folder, const std::string& name, const std::filesystem::path& shown, int error) {
  struct stat st{};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return IoFailure("cannot open the key folder", shown, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    return RegistryStatus::Fail(RegistryError::kBadName, "the key folder " + shown.string() +
                                                              " is a symbolic link owned by uid " +
                                                              std::to_string(st.st_uid) + "; the store refuses it");
  }
  if (S_ISDIR(st.st_mode)) return IoFailure("cannot open the key folder", shown, error);
  const char* reason = FolderKindText(st.st_mode);
  return RegistryStatus::Fail(RegistryError::kIo, "the key entry " + shown.string() + " is not a folder: " +
                                                      (reason != nullptr ? reason : "") + "; the store refuses it");
}

// The entry of the open folder `folder` that the key part `part` names, when
// there is no entry of exactly that name: the first one equal to it but for
// ASCII case. Store files (".") never match.
std::optional<std::string> EntryOfOtherCase(int folder, const std::string& part) {
  const auto names = NamesIn(folder);
  if (!names) return std::nullopt;
  for (const std::string& name : *names) {
    if (!name.empty() && name.front() != '.' && RegistryNamesEqual(name, part)) return name;
  }
  return std::nullopt;
}

// Goes from the held folder `folder` (shown as `shown`) into the key part
// `part`: the entry of that name, or of another case, opened without
// following a link; with `create`, made (2770) when there is none. `entry`
// is the name the part was found or made under.
RegistryStatus EnterPart(UniqueFd& folder, std::filesystem::path& shown, const std::string& part, bool create,
                         std::string* entry = nullptr) {
  std::string name = part;
  bool made = false;
  for (;;) {
    UniqueFd next(::openat(folder.Get(), name.c_str(), kFolderFlags));
    if (next.IsOpen()) {
      // The umask may have taken bits away, and mkdir drops set-group-id.
      if (made && ::fchmod(next.Get(), kSharedFolderMode) != 0) {
        return IoFailure("cannot set the mode of the key folder", shown / name, errno);
      }
      folder = std::move(next);
      shown /= name;
      if (entry != nullptr) *entry = name;
      return {};
    }
    const int error = errno;
    if (error != ENOENT) return RefusedEntry(folder.Get(), name, shown / name, error);
    if (made) {
      return RegistryStatus::Fail(RegistryError::kIo,
                                  "the key folder " + (shown / name).string() + " vanished while it was created");
    }
    if (name == part) {
      if (auto other = EntryOfOtherCase(folder.Get(), part)) {
        name = std::move(*other);
        continue;
      }
    }
    if (!create) return RegistryStatus::Fail(RegistryError::kNotFound, "no key \"" + part + "\" in " + shown.string());
    name = part;
    if (::mkdirat(folder.Get(), name.c_str(), kSharedFolderMode) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      return IoFailure("cannot create the key folder", shown / name, errno);
    }
    create = false;  // made here, or by another process meanwhile
  }
}

// The folder of a key, reached from the store's folder part by part and
// held. Refuses a part that is a symbolic link or not a folder, so nothing
// leads out of the store. Folders it creates get mode 2770 whatever the umask.
RegistryStatus ResolveKey(const std::filesystem::path& root, const std::vector<std::string>& parts, bool create,
                          UniqueFd& held, std::filesystem::path& folder) {
  if (auto status = ReachRoot(root, create, held); !status.Ok()) return status;
  folder = root;
  for (const auto& part : parts) {
    if (auto status = EnterPart(held, folder, part, create); !status.Ok()) return status;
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

RegistryStatus KeyGone(const std::filesystem::path& folder) {
  return RegistryStatus::Fail(RegistryError::kNotFound, "the key folder " + folder.string() + " no longer exists");
}

// Whether the held folder was removed since it was reached.
bool Removed(int folder) {
  struct stat st{};
  return ::fstat(folder, &st) == 0 && st.st_nlink == 0;
}

// Reads and decodes a key's values file, ".values" of the held folder
// `folder` (shown as `shown`). The open does not block and takes nothing but
// a regular file: a link, folder, named pipe or device there is damage,
// reported at once.
RegistryStatus ReadValuesFile(FileSystem& files, int folder, const std::filesystem::path& shown,
                              RegistryValues& values) {
  values.Clear();
  const std::filesystem::path file = shown / kValuesFile;
  FileOpenOptions options;
  options.mode = FileOpenMode::kRead;
  options.followLinks = false;
  options.folder = folder;
  auto opened = files.Open(file.string(), options);
  if (!opened) {
    const Status& status = opened.GetStatus();
    if (status.Code() == StatusCode::kNotFound) {
      if (Removed(folder)) return KeyGone(shown);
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

// Replaces the values file of the held folder whole through AtomicFile:
// temporary file, write, fsync, rename, then fsync of the folder so that the
// rename itself is durable; every step in the held folder.
RegistryStatus ReplaceValuesFile(const std::shared_ptr<FileSystem>& files, int folder,
                                 const std::filesystem::path& shown, const RegistryValues& values) {
  const std::string text = EncodeRegistryValues(values);
  if (text.size() > kMaxRegistryFileSize) {
    return RegistryStatus::Fail(RegistryError::kIo, "the values of " + shown.string() + " would exceed " +
                                                         std::to_string(kMaxRegistryFileSize) + " bytes");
  }
  AtomicFileOptions options;
  options.mode = kFileMode;
  options.fileSystem = files;
  options.folder = folder;
  std::string error;
  if (WriteFileAtomically(shown / kValuesFile, text, &error, options) != AtomicFileStatus::kOk) {
    return RegistryStatus::Fail(RegistryError::kIo, error);
  }
  return {};
}

// Temporary files left by a writer that died: only the lock holder writes
// them, so while we hold the lock every one of them is stale.
void RemoveStaleTemporaries(int folder, const std::filesystem::path& shown) {
  const auto names = NamesIn(folder);
  if (!names) return;
  const std::filesystem::path target = shown / kValuesFile;
  for (const std::string& name : *names) {
    if (IsAtomicFileTemporary(name, target) || name.starts_with(kEarlierTempPrefix)) {
      (void)RemoveFileIn(folder, name, (shown / name).string());
    }
  }
}

// Opens the lock file of the held folder (creating it 0660 the first time)
// and waits for an exclusive flock on it. The open does not block, and
// anything but a regular file there is refused: a named pipe would otherwise
// hang it.
RegistryStatus LockKey(int folder, const std::filesystem::path& shown, UniqueFd& lock) {
  const auto file = shown / kLockFile;
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  UniqueFd fd(::openat(folder, kLockFile, O_RDWR | O_CREAT | O_EXCL | kFlags, kFileMode));
  if (fd.IsOpen()) {
    ::fchmod(fd.Get(), kFileMode);
  } else if (errno == EEXIST) {
    fd.Reset(::openat(folder, kLockFile, O_RDWR | kFlags));
    if (!fd.IsOpen() && errno == EACCES) fd.Reset(::openat(folder, kLockFile, O_RDONLY | kFlags));
  }
  if (!fd.IsOpen()) {
    const int error = errno;
    if (error == ENOENT) return KeyGone(shown);
    struct stat st{};
    if (error == ELOOP && ::fstatat(folder, kLockFile, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return RegistryStatus::Fail(RegistryError::kIo, "cannot open the lock file " + file.string() +
                                                          ": it is a symbolic link owned by uid " +
                                                          std::to_string(st.st_uid) + "; the store refuses it");
    }
    if (error == ENXIO && ::fstatat(folder, kLockFile, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
      return RegistryStatus::Fail(RegistryError::kIo, "cannot open the lock file " + file.string() + ": " +
                                                          FileKindText(st.st_mode) + "; the store refuses it");
    }
    return IoFailure("cannot open the lock file", file, error);
  }
  struct stat st{};
  if (::fstat(fd.Get(), &st) != 0) return IoFailure("cannot examine the lock file", file, errno);
  if (!S_ISREG(st.st_mode)) {
    return RegistryStatus::Fail(RegistryError::kIo, "cannot open the lock file " + file.string() + ": " +
                                                        FileKindText(st.st_mode) + "; the store refuses it");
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

RegistryKey::RegistryKey(std::shared_ptr<const UniqueFd> held, std::filesystem::path folder, std::string path,
                         std::shared_ptr<FileSystem> fileSystem)
    : held_(std::move(held)), folder_(std::move(folder)), path_(std::move(path)), fileSystem_(std::move(fileSystem)) {}

RegistryStatus RegistryKey::Held() const {
  if (held_ && held_->IsOpen()) return {};
  return KeyGone(folder_);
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
  UniqueFd held;
  std::filesystem::path folder;
  if (auto status = ResolveKey(root_, parts, create, held, folder); !status.Ok()) return status;
  out.emplace(RegistryKey(std::make_shared<const UniqueFd>(std::move(held)), folder, JoinKey(parts), fileSystem_));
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
  // The folder that holds the key, held; the key's entry in it looked at
  // (a folder, not a link) and renamed aside there in one step.
  const std::string last = parts.back();
  parts.pop_back();
  UniqueFd parent;
  std::filesystem::path parentShown;
  if (auto status = ResolveKey(root_, parts, false, parent, parentShown); !status.Ok()) return status;
  UniqueFd keyFolder(::fcntl(parent.Get(), F_DUPFD_CLOEXEC, 0));
  if (!keyFolder.IsOpen()) return IoFailure("cannot open the key folder", parentShown, errno);
  std::filesystem::path shown = parentShown;
  std::string entry;
  if (auto status = EnterPart(keyFolder, shown, last, false, &entry); !status.Ok()) return status;
  // A name that no key can have (keys never begin with "."), unique per call.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string aside = ".deleted." + std::to_string(::getpid()) + "." + std::to_string(stamp) + "." +
                            std::to_string(counter++);
  if (Status moved = RenameNoReplaceIn(parent.Get(), entry, parent.Get(), aside); !moved) {
    if (moved.Code() == StatusCode::kNotFound) {
      parts.push_back(last);
      return RegistryStatus::Fail(RegistryError::kNotFound, "no key " + JoinKey(parts));
    }
    return FromStatus(RegistryError::kIo, moved.Context("cannot remove the key folder " + shown.string() + ":"));
  }
  if (Status cleared = RemoveTreeIn(parent.Get(), parentShown.string(), aside); !cleared) {
    return RegistryStatus::Fail(RegistryError::kIo, "the key was removed but its folder " +
                                                        (parentShown / aside).string() +
                                                        " could not be cleared: " + cleared.Text());
  }
  return {};
}

RegistryStatus RegistryKey::Load(RegistryValues& values) const {
  if (auto status = Held(); !status.Ok()) {
    values.Clear();
    return status;
  }
  return ReadValuesFile(*fileSystem_, held_->Get(), folder_, values);
}

RegistryStatus RegistryKey::Update(const std::function<bool(RegistryValues&)>& change) const {
  if (auto status = Held(); !status.Ok()) return status;
  const int folder = held_->Get();
  UniqueFd lock;
  if (auto status = LockKey(folder, folder_, lock); !status.Ok()) return status;
  RemoveStaleTemporaries(folder, folder_);
  RegistryValues values;
  if (auto status = Load(values); !status.Ok()) return status;
  if (!change(values)) return {};
  for (const auto& entry : values.Entries()) {
    if (auto status = CheckRegistryValueName(entry.first); !status.Ok()) return status;
  }
  return ReplaceValuesFile(fileSystem_, folder, folder_, values);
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
  if (!Held().Ok()) return names;
  const int folder = held_->Get();
  const auto entries = NamesIn(folder);
  if (!entries) return names;
  for (const std::string& name : *entries) {
    if (name.empty() || name.front() == '.') continue;
    struct stat st{};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qv
