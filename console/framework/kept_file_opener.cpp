#include "console/framework/kept_file_opener.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "console/framework/console_services.h"
#include "console/framework/handed_descriptors.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/trusted_link.h"

namespace qv {
namespace {

// The folder that holds `path`, reached as the file notes say, and the
// file's name in it.
Result<UniqueFd> FolderOf(const std::string& folder, const std::string& path, std::string& name) {
  const std::optional<std::string> below = folder.empty() ? std::nullopt : PathBelowFolder(folder, path);
  const std::string& within = below ? *below : path;
  const std::size_t slash = within.find_last_of('/');
  name = slash == std::string::npos ? within : within.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    return Status(StatusCode::kNotRegularFile, path, "cannot open").WithReason(FileKindText(S_IFDIR));
  }
  if (!below) {
    // A file the user keeps outside the configured folder: its own folder,
    // reached under the same rule when it lies below the data folder, as it
    // stands elsewhere.
    const std::string own = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return OpenConfiguredFolder(own, DataFolder().string(), false);
  }
  auto configured = OpenConfiguredFolder(folder, DataFolder().string(), false);
  if (!configured) return configured.GetStatus();
  return OpenFoldersIn(configured->Get(), folder, slash == std::string::npos ? "" : within.substr(0, slash), false);
}

}  // namespace

Result<UniqueFd> OpenKeptFileHandle(const std::string& folder, const std::string& path) {
  std::string name;
  auto holder = FolderOf(folder, path, name);
  if (!holder) return holder.GetStatus();
  // O_NONBLOCK: a named pipe is looked at, never waited on.
  UniqueFd file(::openat(holder->Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.IsOpen()) {
    if (errno == ELOOP) {
      return Status(StatusCode::kNotRegularFile, path, "cannot open", ELOOP)
          .WithReason("it is a symbolic link, which is not followed here");
    }
    return Status::FromErrno(errno, path, "cannot open");
  }
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) return Status::FromErrno(errno, path, "cannot examine");
  if (!S_ISREG(st.st_mode)) {
    return Status(StatusCode::kNotRegularFile, path, "cannot open").WithReason(FileKindText(st.st_mode));
  }
  return file;
}

Status CheckKeptFileOpenable(const std::string& folder, const std::string& path) {
  auto opened = OpenKeptFileHandle(folder, path);
  return opened ? Status() : opened.GetStatus();
}

std::string KeptFileRefusalText(const Status& refusal) { return "The file was not opened:\n\n" + refusal.Text(); }

bool OpenKeptFile(ShellService* shell, MessageBoxService* messages, const std::string& folder,
                  const std::string& path) {
  if (shell == nullptr) return false;
  auto opened = OpenKeptFileHandle(folder, path);
  if (!opened) {
    if (messages != nullptr) {
      messages->Show(KeptFileRefusalText(opened.GetStatus()), "", MessageButtons::kOk, MessageIcon::kWarning);
    }
    return false;
  }
  return HandOverToShell(shell, std::move(*opened));
}

bool HandOverToShell(ShellService* shell, UniqueFd opened) {
  if (shell == nullptr || !opened.IsOpen()) return false;
  return shell->Open(HandOverDescriptor(std::move(opened)));
}

}  // namespace qv
