#include "console/framework/kept_file_opener.h"

#include "console/framework/console_services.h"
#include "platform/file_system.h"
#include "platform/kept_file_read.h"

namespace qv {

Status CheckKeptFileOpenable(const std::string& folder, const std::string& path) {
  FileOpenOptions options;
  options.followLinks = false;
  // A bare name (no folder part) is checked at its name alone.
  options.beneath = BeneathFolderFor(folder, path);
  // Opened for reading and closed at once: the open resolves every part
  // below the folder without a link and refuses whatever is no regular
  // file, a pipe without waiting for its writer.
  auto opened = PosixFileSystem()->Open(path, options);
  if (!opened) return opened.GetStatus();
  return {};
}

std::string KeptFileRefusalText(const Status& refusal) { return "The file was not opened:\n\n" + refusal.Text(); }

bool OpenKeptFile(ShellService* shell, MessageBoxService* messages, const std::string& folder,
                  const std::string& path) {
  if (shell == nullptr) return false;
  if (Status openable = CheckKeptFileOpenable(folder, path); !openable.IsOk()) {
    if (messages != nullptr) {
      messages->Show(KeptFileRefusalText(openable), "", MessageButtons::kOk, MessageIcon::kWarning);
    }
    return false;
  }
  return shell->Open(path);
}

}  // namespace qv
