// qvdiag console-tools: the console's external tools as the main window
// offers them, with the program and arguments each would start.
#include <iostream>
#include <string>

#include "console/framework/client_setup_data.h"
#include "console/framework/console_tools.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

int ConsoleTools(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  reader.Done();
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  for (const qv::ToolMenuItem& item : qv::ExternalToolMenu(settings.toolCommands, qv::ProgramOnPath)) {
    if (item.tag == 0) continue;
    std::string argv;
    if (item.command) {
      argv = item.command->program;
      for (const std::string& argument : item.command->arguments) argv += "|" + argument;
    }
    qvdiag::FieldLine()
        .Add("tag", item.tag)
        .Add("caption", item.caption)
        .Add("shown", (item.shown ? 1 : 0))
        .Add("argv", argv)
        .Print();
  }
  settings.Shutdown(true);
  return 0;
}

const qvdiag::Registrar kTools("console-tools", "", ConsoleTools);

}  // namespace
