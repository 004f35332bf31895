#include "console/framework/help_page.h"

#include <system_error>

#include "console/framework/console_services.h"
#include "platform/data_folder.h"

namespace qv {

std::string HelpPageRefusal(const std::filesystem::path& path, bool exists) {
  if (!exists) return "The help page " + path.string() + " does not exist.";
  return "The help page " + path.string() +
         " could not be opened: no program to show web pages is installed on this desktop.";
}

bool OpenHelpPage(ShellService* shell, MessageBoxService* messages, HelpTopic topic) {
  return OpenHelpPage(shell, messages, topic, ProgramFolder());
}

bool OpenHelpPage(ShellService* shell, MessageBoxService* messages, HelpTopic topic,
                  const std::filesystem::path& programFolder) {
  const std::filesystem::path path = HelpPagePath(programFolder, topic);
  if (shell != nullptr && shell->Open(path.string())) return true;
  if (messages != nullptr) {
    std::error_code error;
    const bool exists = std::filesystem::is_regular_file(path, error);
    messages->Show(HelpPageRefusal(path, exists), "Help", MessageButtons::kOk, MessageIcon::kWarning);
  }
  return false;
}

}  // namespace qv
