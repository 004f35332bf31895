#include "console/framework/help_page.h"

#include <string>

#include "console/framework/console_services.h"
#include "platform/data_folder.h"

namespace qv {

std::filesystem::path HelpPagePath(std::string_view topic) {
  return ProgramFolder() / "help" / (std::string(topic) + ".htm");
}

bool OpenHelpPage(ShellService* shell, std::string_view topic) {
  return shell != nullptr && shell->Open(HelpPagePath(topic).string());
}

}  // namespace qv
