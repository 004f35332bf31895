// The registry store: what stands in for a machine's registry.
//
// A machine's registry is a folder (its root); a key is a sub-folder, its path
// parts separated by "\" ("\Software\KX Software\Quorvantis Pro\Service");
// the values of a key live in one file of that folder, ".values". A change is
// a read-modify-write: it takes an exclusive flock on the key's ".lock" file
// (created once and never replaced, so every process locks the same file),
// reads the current values, changes them and replaces ".values" whole through
// AtomicFile (temporary file, fsync, rename, folder fsync). A reader needs no
// lock: it sees the old set or the new one, never half a write, and two
// writers never lose each other's values. A failed update leaves the old set
// whole. docs/registry_store.md describes the layout.
//
// The values file is read and written through a FileSystem (the real one
// unless a test hands in a double): opens never block, so a named pipe or a
// device in place of ".values" is refused at once as damage instead of
// hanging every reader of the key, and a symbolic link there is refused too.
//
// Every key operation reaches the store's folder once (a folder below the
// data folder as OpenConfiguredFolder reaches it: a link in its place is
// followed only when root or this program's account owns it), walks the
// key's parts from that open folder without following a link (a link or
// anything but a folder at a part is refused, named, with the reason) and
// holds the key's folder open: the lock file, the values, the temporary file
// of a write, its rename and every removal are reached from that held
// folder, never by the path again. A folder swapped for a link after the
// walk changes nothing: what was reached is what is used.
//
// Key paths lose one leading "\"; then every part must be non-empty, not "."
// or "..", without "/" or a zero byte, at most 255 bytes and not beginning
// with "." (those names are the store's own files). Parts compare
// ASCII-case-insensitively, as in the Windows registry: an existing folder of
// another case is used. Folders are created with mode 2770, files with 0660.
//
// RegistryStore and RegistryKey are small values (a root folder; a key
// folder held open and shared by the copies of a key; a shared file system);
// every operation goes to the file system, so they are safe to use from any
// thread and any number of processes at once. A key removed while a
// RegistryKey holds it stays removed: its reads answer kNotFound and its
// writes fail, whatever is made at its path since.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/registry_values.h"
#include "platform/unique_fd.h"

namespace qv {

enum class RegistryError {
  kNone,
  kNotFound,     // no such key or value
  kWrongType,    // the value exists with another type
  kDamaged,      // the values file cannot be read as one
  kBadName,      // a key or value name that the store refuses
  kIo,           // the file system refused (permissions, space, ...)
  kUnreachable,  // no registry folder for that machine
};

struct RegistryStatus {
  RegistryError error = RegistryError::kNone;
  std::string message;

  bool Ok() const { return error == RegistryError::kNone; }
  static RegistryStatus Fail(RegistryError error, std::string message) { return {error, std::move(message)}; }
};

// Checks a key path and answers its parts; kBadName with the reason otherwise.
// The empty path (or a lone "\") is the root and has no parts.
RegistryStatus SplitRegistryKeyPath(std::string_view key, std::vector<std::string>& parts);
// Checks a value name: not empty, no zero byte, at most 16383 bytes.
RegistryStatus CheckRegistryValueName(std::string_view name);

class RegistryKey;

class RegistryStore {
 public:
  // `fileSystem` null: the real one.
  explicit RegistryStore(std::filesystem::path root, std::shared_ptr<FileSystem> fileSystem = nullptr);

  // The local machine's store (under the data folder).
  static RegistryStore Local();
  // The store of `machine` ("" and "." are the local machine); kUnreachable
  // when no folder is configured for it (see registry_machines.h).
  static std::optional<RegistryStore> ForMachine(std::string_view machine, RegistryStatus* status = nullptr);

  const std::filesystem::path& Root() const { return root_; }

  // Opens a key; with `create`, missing folders (the root included) are
  // created. kNotFound when the key does not exist and may not be created.
  RegistryStatus OpenKey(std::string_view key, bool create, std::optional<RegistryKey>& out) const;
  bool KeyExists(std::string_view key) const;
  // Removes a key with its values and every key below it. The key folder is
  // first renamed aside in one step, so nobody sees a half-removed key.
  // kNotFound when it does not exist; the root cannot be removed.
  RegistryStatus DeleteKey(std::string_view key) const;

 private:
  std::filesystem::path root_;
  std::shared_ptr<FileSystem> fileSystem_;
};

class RegistryKey {
 public:
  // The key's folder as messages name it (the store's folder and the
  // entries walked), for looking at, never for using: the key uses the
  // folder it holds.
  const std::filesystem::path& Folder() const { return folder_; }
  // The key path as opened, with its leading "\".
  const std::string& Path() const { return path_; }

  // Every value of the key, as one consistent set. A key without a values
  // file has no values. kDamaged names the file and the line.
  RegistryStatus Load(RegistryValues& values) const;

  // One read-modify-write under the key's lock: `change` receives the current
  // values and edits them; when it answers true the new set replaces the old
  // one, when false nothing is written. A damaged values file is never
  // overwritten (kDamaged). On failure (kIo) the old set stays whole, except
  // when only the final flush of the folder failed: the new set is then in
  // place but may not survive a crash, and the answer is still kIo.
  RegistryStatus Update(const std::function<bool(RegistryValues&)>& change) const;

  // Shorthands, each one Load or one Update.
  RegistryStatus Read(std::string_view name, RegistryValue& value) const;
  RegistryStatus Write(std::string_view name, RegistryValue value) const;
  // kNotFound when the value did not exist.
  RegistryStatus DeleteValue(std::string_view name) const;

  // The names of the keys directly below this one, sorted.
  std::vector<std::string> SubKeyNames() const;

 private:
  friend class RegistryStore;
  RegistryKey(std::shared_ptr<const UniqueFd> held, std::filesystem::path folder, std::string path,
              std::shared_ptr<FileSystem> fileSystem);
  // Ok while the key's folder is held; why it is not otherwise.
  RegistryStatus Held() const;

  std::shared_ptr<const UniqueFd> held_;
  std::filesystem::path folder_;
  std::string path_;
  std::shared_ptr<FileSystem> fileSystem_;
};

}  // namespace qv
