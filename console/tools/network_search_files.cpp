// The network search's file, share and codec actions over the mount table.
#include "console/tools/network_search_files.h"

#include <system_error>
#include <vector>

#include "console/framework/console_services.h"
#include "console/main_window/console_tools.h"
#include "console/tools/network_search_actions.h"
#include "platform/share_paths.h"

namespace qv {

namespace {

constexpr int kShellOpened = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellNoAssociation = 31;

// Why `file` has no local path: no network path, or no mount point.
std::string Unreachable(std::string_view file, const SharePathMap& shares) {
  std::string server;
  std::string share;
  std::vector<std::string> rest;
  if (!SplitNetworkPath(file, server, share, rest)) return "not a network path: " + std::string(file);
  if (!shares.MountPoint(server)) return "no mount point is set for " + server;
  return "cannot reach " + std::string(file);
}

// The local file of `file`, or the reason why there is none.
std::optional<std::filesystem::path> LocalFile(std::string_view file, const SharePathMap& shares,
                                               std::string& reason) {
  if (file.empty() || file.front() != '\\') {
    reason = "not a network path: " + std::string(file);
    return std::nullopt;
  }
  std::optional<std::filesystem::path> local = shares.Resolve(file);
  if (!local) {
    reason = Unreachable(file, shares);
    return std::nullopt;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(*local, error)) {
    reason = error ? error.message() : "not a file: " + std::string(file);
    return std::nullopt;
  }
  return local;
}

std::string LastPart(std::string_view file) {
  const std::size_t slash = file.rfind('\\');
  return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

}  // namespace

SearchOpen PlanSearchOpen(SearchKind kind, int tag, std::string_view device, std::string_view name,
                          const SharePathMap& shares) {
  SearchOpen open;
  if (!IsHostNameOrAddress(device)) {
    open.refusal = "Error: not a host name or address: " + std::string(device);
    return open;
  }
  if (kind == SearchKind::kShare) {
    open.verb = "explore";
    open.file = "\\\\" + std::string(device) + "\\" + std::string(name) + "\\";
  } else {
    open.file = std::string(name);
    if (ToAdminSharePath(open.file, device) < 0) {
      open.refusal = "Error: not a drive or network path: " + std::string(name);
      return open;
    }
    if (kind == SearchKind::kFile && tag == 4) open.verb = "explore";
    const bool folder = kind == SearchKind::kCodec || tag == 4 ||
                        (kind == SearchKind::kFile && OpensAsFolder(open.file, shares.Resolve(open.file)));
    if (folder) open.file = FolderOfPath(open.file);
  }
  open.local = shares.Resolve(open.file);
  return open;
}

ShellVerbResult RunShellVerb(ShellService* shell, const SearchOpen& open) {
  auto result = [&open](int code) { return ShellVerbResult{code, ShellResultText(code, open.file)}; };
  std::string target;
  if (open.local) {
    std::error_code error;
    if (!std::filesystem::exists(*open.local, error)) return result(kShellFileNotFound);
    target = open.local->string();
  } else {
    const std::optional<std::string> address = SmbAddressOfPath(open.file);
    if (!address) return result(kShellNoAssociation);
    target = *address;
  }
  return result(shell != nullptr && shell->Open(target) ? kShellOpened : kShellNoAssociation);
}

SearchFileResult CopySearchFile(std::string_view file, const SharePathMap& shares, std::string_view target) {
  SearchFileResult result;
  std::string reason;
  const std::optional<std::filesystem::path> source = LocalFile(file, shares, reason);
  if (source) {
    result.destination = std::filesystem::path(target);
    std::error_code error;
    if (std::filesystem::is_directory(result.destination, error)) result.destination /= LastPart(file);
    std::filesystem::copy_file(*source, result.destination, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) reason = error.message();
  }
  result.ok = reason.empty();
  result.text = result.ok ? "File successfully copied" : "Could not copy file: " + reason;
  return result;
}

SearchFileResult DeleteSearchFile(std::string_view file, const SharePathMap& shares) {
  SearchFileResult result;
  std::string reason;
  if (const std::optional<std::filesystem::path> local = LocalFile(file, shares, reason)) {
    std::error_code error;
    if (!std::filesystem::remove(*local, error) || error) reason = error ? error.message() : "the file is gone";
  }
  result.ok = reason.empty();
  result.text = result.ok ? "File successfully deleted" : "Could not delete file: " + reason;
  return result;
}

}  // namespace qv
