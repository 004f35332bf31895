#include "console/framework/help_page.h"

#include "console/framework/console_services.h"
#include "platform/data_folder.h"

namespace qv {

bool OpenHelpPage(ShellService* shell, HelpTopic topic) { return OpenHelpPage(shell, topic, ProgramFolder()); }

bool OpenHelpPage(ShellService* shell, HelpTopic topic, const std::filesystem::path& programFolder) {
  return shell != nullptr && shell->Open(HelpPagePath(programFolder, topic).string());
}

}  // namespace qv
