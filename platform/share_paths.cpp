// Network paths to local paths through the mount-point table.
#include "platform/share_paths.h"

#include "platform/registry_store.h"

namespace qv {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char ca = a[i];
    char cb = b[i];
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb + 32);
    if (ca != cb) return false;
  }
  return true;
}

bool UsablePart(std::string_view part) {
  return !part.empty() && part != "." && part != ".." && part.find('/') == std::string_view::npos &&
         part.find('\0') == std::string_view::npos;
}

}  // namespace

bool SplitNetworkPath(std::string_view path, std::string& server, std::string& share,
                      std::vector<std::string>& rest) {
  if (path.size() < 3 || path.substr(0, 2) != "\\\\") return false;
  std::vector<std::string> parts;
  std::string_view remaining = path.substr(2);
  while (true) {
    const std::size_t slash = remaining.find('\\');
    parts.emplace_back(remaining.substr(0, slash));
    if (slash == std::string_view::npos) break;
    remaining.remove_prefix(slash + 1);
  }
  // A trailing "\" (a folder) leaves one empty last part.
  if (parts.size() > 2 && parts.back().empty()) parts.pop_back();
  if (parts.size() < 2) return false;
  for (const std::string& part : parts) {
    if (!UsablePart(part)) return false;
  }
  server = parts[0];
  share = parts[1];
  rest.assign(parts.begin() + 2, parts.end());
  return true;
}

SharePathMap SharePathMap::FromRegistry(const RegistryStore& store, std::string_view key) {
  std::optional<RegistryKey> opened;
  if (!store.OpenKey(key, false, opened).Ok() || !opened) return {};
  RegistryValues values;
  if (!opened->Load(values).Ok()) return {};
  std::vector<std::pair<std::string, std::filesystem::path>> mounts;
  for (const auto& [name, value] : values.Entries()) {
    if (value.type != RegistryValueType::kString) continue;
    std::filesystem::path folder(value.text);
    if (!folder.is_absolute()) continue;
    mounts.emplace_back(name, std::move(folder));
  }
  return SharePathMap(std::move(mounts));
}

SharePathMap SharePathMap::Local() { return FromRegistry(RegistryStore::Local(), kSharePathsKey); }

std::optional<std::filesystem::path> SharePathMap::MountPoint(std::string_view server) const {
  for (const auto& [name, folder] : mounts_) {
    if (SameName(name, server)) return folder;
  }
  return std::nullopt;
}

Result<std::pair<std::filesystem::path, std::vector<std::string>>> SharePathMap::Beneath(std::string_view path,
                                                                                        const char* what) const {
  std::string server;
  std::string share;
  std::vector<std::string> rest;
  if (!SplitNetworkPath(path, server, share, rest)) {
    return Status(StatusCode::kInvalid, std::string(path), what).WithReason("not a network path: " + std::string(path));
  }
  std::optional<std::filesystem::path> root = MountPoint(server);
  if (!root) {
    return Status(StatusCode::kNotFound, std::string(path), what).WithReason("no mount point is set for " + server);
  }
  rest.insert(rest.begin(), std::move(share));
  return std::pair(std::move(*root), std::move(rest));
}

Result<std::unique_ptr<File>> SharePathMap::OpenFile(std::string_view path, BeneathResolution resolution) const {
  auto beneath = Beneath(path, "cannot open");
  if (!beneath) return beneath.GetStatus();
  return OpenFileBeneath(beneath->first, beneath->second, resolution);
}

Result<UniqueFd> SharePathMap::OpenEntry(std::string_view path, BeneathResolution resolution) const {
  auto beneath = Beneath(path, "cannot open");
  if (!beneath) return beneath.GetStatus();
  return OpenEntryBeneath(beneath->first, beneath->second, resolution);
}

Status SharePathMap::RemoveFile(std::string_view path, BeneathResolution resolution) const {
  auto beneath = Beneath(path, "cannot remove");
  if (!beneath) return beneath.GetStatus();
  return RemoveFileBeneath(beneath->first, beneath->second, resolution);
}

std::optional<std::filesystem::path> SharePathMap::Resolve(std::string_view path) const {
  if (!path.empty() && path.front() == '/') return std::filesystem::path(path);
  std::string server;
  std::string share;
  std::vector<std::string> rest;
  if (!SplitNetworkPath(path, server, share, rest)) return std::nullopt;
  std::optional<std::filesystem::path> local = MountPoint(server);
  if (!local) return std::nullopt;
  *local /= share;
  for (const std::string& part : rest) *local /= part;
  return local;
}

}  // namespace qv
