// The network search's file, share and codec actions over the mount table.
#include "console/tools/network_search_files.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "console/framework/console_services.h"
#include "console/framework/handed_descriptors.h"
#include "console/framework/host_text.h"
#include "console/tools/network_search_actions.h"
#include "platform/atomic_file.h"
#include "platform/share_paths.h"

namespace qv {

namespace {

constexpr int kShellOpened = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellAccessDenied = 5;
constexpr int kShellNoAssociation = 31;

// The mode of the file or folder `open` names below its mount point, looked
// at on the opened entry; none when it is not reached.
std::optional<mode_t> ModeOf(const SharePathMap& shares, std::string_view file) {
  auto entry = shares.OpenEntry(file);
  struct stat st {};
  if (!entry || ::fstat(entry->Get(), &st) != 0) return std::nullopt;
  return st.st_mode;
}

// The reason a copy or delete of `file` gives for `status`.
std::string ReasonOf(const Status& status, std::string_view file) {
  if (status.Code() == StatusCode::kNotRegularFile) return "not a file: " + std::string(file);
  return status.Reason();
}

// Copies the open `source` whole to `destination`, as a new file renamed over
// any old one: the source is never cut, even where the two are one file. The
// copy is the user's own file (0644): a scanned machine's execute bits do not
// come with it.
Status CopyWhole(File& source, const std::filesystem::path& destination) {
  AtomicFileOptions options;
  options.mode = 0644;
  AtomicFile copy(destination, options);
  if (!copy.Open()) return copy.Failure();
  std::string buffer(std::size_t{1} << 20, '\0');
  std::uint64_t at = 0;
  for (;;) {
    const Result<std::size_t> read = source.ReadAt(buffer.data(), buffer.size(), at);
    if (!read) return read.GetStatus();
    if (*read == 0) break;
    if (!copy.Write(std::string_view(buffer.data(), *read))) return copy.Failure();
    at += *read;
  }
  if (copy.Commit(AtomicCommitMode::kReplace) != AtomicFileStatus::kOk) return copy.Failure();
  return {};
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
    const bool folder =
        kind == SearchKind::kCodec || tag == 4 || (kind == SearchKind::kFile && OpensAsFolder(open.file, ModeOf(shares, open.file)));
    if (folder) open.file = FolderOfPath(open.file);
  }
  open.local = shares.Resolve(open.file);
  return open;
}

ShellVerbResult RunShellVerb(ShellService* shell, const SearchOpen& open, const SharePathMap& shares) {
  auto result = [&open](int code) { return ShellVerbResult{code, ShellResultText(code, open.file), {}}; };
  std::string target;
  if (open.local) {
    // Opened below the mount point, looked at, and handed over as opened: a
    // link in the share that leads out, or one put in place meanwhile,
    // never hands the desktop a file of this machine.
    auto entry = shares.OpenEntry(open.file);
    struct stat st {};
    if (entry && ::fstat(entry->Get(), &st) == 0 && OpensAsFolder("", st.st_mode)) {
      // An executable the plan did not see as one: its folder, never it.
      entry = shares.OpenEntry(FolderOfPath(open.file));
    }
    if (!entry) {
      if (entry.GetStatus().Code() == StatusCode::kNotFound) return result(kShellFileNotFound);
      ShellVerbResult refused = result(kShellAccessDenied);
      refused.refusal = "The file was not opened:\n\n" + entry.GetStatus().Text();
      return refused;
    }
    if (shell == nullptr) return result(kShellNoAssociation);
    target = HandOverDescriptor(std::move(*entry));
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
  // Read below the device's mount point: a link in the share cannot lead the
  // copy to a file of this machine.
  Result<std::unique_ptr<File>> source = shares.OpenFile(file);
  if (!source) {
    reason = ReasonOf(source.GetStatus(), file);
  } else {
    result.destination = std::filesystem::path(target);
    std::error_code error;
    if (std::filesystem::is_directory(result.destination, error)) result.destination /= LastPart(file);
    if (const Status copied = CopyWhole(**source, result.destination); !copied.IsOk()) reason = copied.Reason();
  }
  result.ok = reason.empty();
  result.text = result.ok ? "File successfully copied" : "Could not copy file: " + reason;
  return result;
}

SearchFileResult DeleteSearchFile(std::string_view file, const SharePathMap& shares) {
  SearchFileResult result;
  // Removed below the device's mount point: a link in the share is removed
  // itself, and no name leads out to a file of this machine.
  const Status removed = shares.RemoveFile(file);
  const std::string reason = removed.IsOk() ? std::string() : ReasonOf(removed, file);
  result.ok = reason.empty();
  result.text = result.ok ? "File successfully deleted" : "Could not delete file: " + reason;
  return result;
}

}  // namespace qv
