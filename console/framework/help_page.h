// Opens the console's help pages: "help/<page>.htm" (HelpTopic names the
// page) beside the console program, with the desktop's program for HTML.
// One opener for every window (the windows of the window base through
// TovaWindowBase::OpenHelp, the main window, the setup wizard's Help button).
//
// Plain functions; the user-interface thread (the shell is its service).
#pragma once

#include <filesystem>

#include "console/framework/help_topics.h"

namespace qv {

class ShellService;

// Opens the page of `topic` in the running program's folder; false without
// a shell or when the desktop refused.
bool OpenHelpPage(ShellService* shell, HelpTopic topic);
// The same below `programFolder` (a set-up that names its program folder).
bool OpenHelpPage(ShellService* shell, HelpTopic topic, const std::filesystem::path& programFolder);

}  // namespace qv
