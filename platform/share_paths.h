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
// A SharePathMap is a plain value; safe to read from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

 private:
  std::vector<std::pair<std::string, std::filesystem::path>> mounts_;
};

// Splits "\\server\share\rest" into server, share and the parts of the rest;
// false when the text is no such path (no server, no share, or a part that
// is empty, "." or "..").
bool SplitNetworkPath(std::string_view path, std::string& server, std::string& share,
                      std::vector<std::string>& rest);

}  // namespace qv
