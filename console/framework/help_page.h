// The console's help pages: "help/<topic>.htm" beside the console program,
// opened with the desktop's program for HTML. One opener for every window
// (the windows of the window base through TovaWindowBase::OpenHelp, the
// setup wizard's Help button).
//
// Plain functions; the user-interface thread (the shell is its service).
#pragma once

#include <filesystem>
#include <string_view>

namespace qv {

class ShellService;

// The page of `topic` ("pref", "setupwizard").
std::filesystem::path HelpPagePath(std::string_view topic);
// Opens the page of `topic`; false without a shell or when the desktop
// refused.
bool OpenHelpPage(ShellService* shell, std::string_view topic);

}  // namespace qv
