// Opens the console's help pages: "help/<page>.htm" (HelpTopic names the
// page) beside the console program, with the desktop's program for HTML.
// One opener for every window (the windows of the window base through
// TovaWindowBase::OpenHelp, the main window, the setup wizard's Help button).
//
// A user who pressed F1 expects an answer where he looks: when the page is
// missing or the desktop has no program that shows it, a message box says so
// and names the page's path.
//
// Plain functions; the user-interface thread (the shell is its service).
#pragma once

#include <filesystem>
#include <string>

#include "console/framework/help_topics.h"

namespace qv {

class MessageBoxService;
class ShellService;

// Why the page at `path` could not be shown: it is missing (`exists` false),
// or the desktop opened nothing.
std::string HelpPageRefusal(const std::filesystem::path& path, bool exists);

// Opens the page of `topic` below `programFolder` (the running program's
// folder by default); false, after telling `messages` (when given) why,
// without a shell or when the desktop refused (a missing page or no
// program for it).
bool OpenHelpPage(ShellService* shell, MessageBoxService* messages, HelpTopic topic);
bool OpenHelpPage(ShellService* shell, MessageBoxService* messages, HelpTopic topic,
                  const std::filesystem::path& programFolder);

}  // namespace qv
