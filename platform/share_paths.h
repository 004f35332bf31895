// The path-mapping layer of network paths: "\\server\share\rest" reaches a
// file of this machine only where the administrator mounted the server
// somewhere, as a table of server name to mount point. The share is then a
// folder below the mount point and the rest a path below that folder:
// "\\dev\c$\windows\notepad.exe" with dev at /mnt/dev is
// /mnt/dev/c$/windows/notepad.exe. A POSIX path passes through unchanged; a
// server without a mount point, and any other path, is unreachable.
//
// The table lives in the registry store as the string values of one key
// (value name = server, value = the mount point's absolute path); names
// compare ASCII-case-insensitively. Parts of the rest keep their case; a part
// that is empty, "." or ".." is refused, so that a text from a scanned
// machine cannot leave the mount point.
//
// Rejecting "." and ".." does not stop a symbolic link that the scanned
// machine put in its share: OpenFile and RemoveFile, the way to reach the
// file a network path names, resolve it below the server's mount point
// without following a link out of it (beneath_open.h). Resolve only builds
// the local path's text (for showing it, or handing it to the desktop).
//
// A SharePathMap is a plain value; safe to read from any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/beneath_open.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

class RegistryStore;

// The table's key in the registry store: the "\Shares" subkey of the
// system key.
inline constexpr std::string_view kSharePathsKey = "\\Software\\KX Software\\Quorvantis Pro\\Shares";

class SharePathMap {
 public:
  SharePathMap() = default;
  explicit SharePathMap(std::vector<std::pair<std::string, std::filesystem::path>> mounts)
      : mounts_(std::move(mounts)) {}

  // The string values of `key` in `store` whose value is an absolute path;
  // an empty map when the key does not exist.
  static SharePathMap FromRegistry(const RegistryStore& store, std::string_view key);
  // The table of this machine's registry store (kSharePathsKey).
  static SharePathMap Local();

  // The mount point of `server`; nullopt when none is configured.
  std::optional<std::filesystem::path> MountPoint(std::string_view server) const;
  // The local path of `path` (see the file notes); nullopt when it cannot be
  // reached.
  std::optional<std::filesystem::path> Resolve(std::string_view path) const;

  // The regular file the network path `path` names, open for reading,
  // resolved below its server's mount point: a symbolic link in the share
  // is followed only while it stays below. Refused with the reason "not a
  // network path: <path>" (kInvalid) or "no mount point is set for <server>"
  // (kNotFound), else as OpenFileBeneath refuses.
  Result<std::unique_ptr<File>> OpenFile(std::string_view path,
                                         BeneathResolution resolution = BeneathResolution::kKernelFirst) const;
  // The regular file or the folder the network path names, resolved as
  // OpenFile resolves it (OpenEntryBeneath): the descriptor, read only, for
  // handing on what was checked.
  Result<UniqueFd> OpenEntry(std::string_view path,
                             BeneathResolution resolution = BeneathResolution::kKernelFirst) const;
  // Removes the file (a symbolic link itself, never its target) that the
  // network path names, resolved likewise (RemoveFileBeneath).
  Status RemoveFile(std::string_view path, BeneathResolution resolution = BeneathResolution::kKernelFirst) const;

 private:
  // The mount point of the network path's server and the parts below it
  // (the share first), or the refusal of `what` ("cannot open").
  Result<std::pair<std::filesystem::path, std::vector<std::string>>> Beneath(std::string_view path,
                                                                            const char* what) const;

  std::vector<std::pair<std::string, std::filesystem::path>> mounts_;
};

// Splits "\\server\share\rest" into server, share and the parts of the rest;
// false when the text is no such path (no server, no share, or a part that
// is empty, "." or "..").
bool SplitNetworkPath(std::string_view path, std::string& server, std::string& share,
                      std::vector<std::string>& rest);

}  // namespace qv
