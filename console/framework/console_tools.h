// The console's external tools: the "External" menu (headings and items),
// the program and arguments each tool order starts, and the checks that keep
// outside text (device names, web addresses, mail addresses) from choosing
// what runs.
//
// A tool starts as a program with an argument list, never through a shell.
// The administrator sets a tool's command as the console value "Tool_<tag>"
// (comma text: program, then arguments); "{target}" in an argument stands
// for the device's connect target. Without such a value the prompt (40)
// starts x-terminal-emulator and the remote-desktop orders (49, 50) xfreerdp;
// the management consoles (41 to 48) have no default and stay hidden.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/framework/host_text.h"

namespace qv {

using ToolValues = std::map<int32_t, std::vector<std::string>>;
// Whether a program can be started (a path to an executable file, or a name
// found on PATH).
using ProgramFinder = std::function<bool(const std::string& program)>;

struct ToolCommand {
  std::string program;
  std::vector<std::string> arguments;
};

struct ToolMenuItem {
  int32_t tag = 0;  // 0: a heading
  std::string caption;
  bool shown = false;
  std::optional<ToolCommand> command;  // none for headings and unset tools
};

inline constexpr int32_t kRemoteSessionTool = 49;
inline constexpr int32_t kRemoteConsoleTool = 50;
inline constexpr const char* kRemoteDesktopHeading = "--- Remote desktop ---";
inline constexpr const char* kNotFoundText = "Could not locate the program";
inline constexpr const char* kNotFoundTitle = "Not found";

// The command of tool `tag` (40 to 50): the configured one, else the
// default; none when neither exists. "{target}" is left in place.
std::optional<ToolCommand> ToolCommandFor(int32_t tag, const ToolValues& configured);
// The "External" menu in its order with headings (captioned
// "--- name ---"), then the two remote-desktop tools. An item shows when its
// program is found; a heading shows when one of its items shows.
std::vector<ToolMenuItem> ExternalToolMenu(const ToolValues& configured, const ProgramFinder& found);
// The program is a path to an executable file or a name on PATH.
bool ProgramOnPath(const std::string& program);
// How the console's windows find a tool's program, so that they offer a
// tool only where it can start: ProgramOnPath until the main window sets
// its own (tests set a fake). User-interface thread only.
void SetToolProgramFinder(ProgramFinder finder);
bool ToolProgramFound(const std::string& program);

// The remote-desktop command for `target`, "{target}" filled in; none when
// the tool has no command. The caller checks the target first.
std::optional<ToolCommand> RemoteDesktopCommand(int32_t tag, const std::string& target, const ToolValues& configured);
// "smb://<host>/<letter>$"; none when the host is no host name or address
// or the letter no letter.
std::optional<std::string> AdminShareAddress(std::string_view host, char letter);
// An address the console hands to the desktop: http, https and mailto only.
bool IsOpenableWebAddress(std::string_view address);
// Why an address is not handed to the desktop: "" for an openable one, that
// no address is set for an empty (or blank) one, else which addresses open.
std::string WebAddressRefusal(std::string_view address);
// "mailto:" and the address percent-encoded, so that the text cannot add
// headers, recipients or attachments ("?", "&", "%", line breaks).
std::string MailtoAddress(std::string_view address);
// The status text for a refused target.
std::string RefusedHostText(std::string_view host);
// "Could not locate the program" and the program in double quotes: the
// message and status text of a tool whose program cannot be started. Only
// the bare text when the tool has no program at all.
std::string NotFoundProgramText(std::string_view program);

}  // namespace qv
