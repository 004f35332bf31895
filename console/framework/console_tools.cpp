#include "console/framework/console_tools.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace qv {
namespace {

struct ToolEntry {
  int32_t tag;
  const char* caption;
};

// The menu's order; a tag of 0 is a heading over the items that follow.
constexpr ToolEntry kMenu[] = {
    {0, "Command line"},
    {40, "Prompt"},
    {0, "Directory tools"},
    {45, "Active Directory Users and Computers"},
    {46, "Exchange System Manager"},
    {0, "Management"},
    {41, "Computer Management"},
    {47, "Group Policy"},
    {48, "Security Policy"},
    {0, "Programs"},
    {43, "Programs and Features"},
    {0, "Remote desktop"},
    {kRemoteSessionTool, "Normal session"},
    {kRemoteConsoleTool, "Connect to console"},
};

}  // namespace

std::optional<ToolCommand> ToolCommandFor(int32_t tag, const ToolValues& configured) {
  if (const auto it = configured.find(tag); it != configured.end() && !it->second.empty() && !it->second[0].empty()) {
    return ToolCommand{it->second[0], {it->second.begin() + 1, it->second.end()}};
  }
  switch (tag) {
    case 40:
      return ToolCommand{"x-terminal-emulator", {}};
    case kRemoteSessionTool:
      return ToolCommand{"xfreerdp", {"/v:{target}"}};
    case kRemoteConsoleTool:
      return ToolCommand{"xfreerdp", {"/v:{target}", "/admin"}};
    default:
      return std::nullopt;
  }
}

std::vector<ToolMenuItem> ExternalToolMenu(const ToolValues& configured, const ProgramFinder& found) {
  std::vector<ToolMenuItem> items;
  size_t heading = 0;
  for (const ToolEntry& entry : kMenu) {
    if (entry.tag == 0) {
      heading = items.size();
      items.push_back({0, std::string("--- ") + entry.caption + " ---", false, std::nullopt});
      continue;
    }
    ToolMenuItem item{entry.tag, entry.caption, false, ToolCommandFor(entry.tag, configured)};
    item.shown = item.command.has_value() && found(item.command->program);
    if (item.shown) items[heading].shown = true;
    items.push_back(std::move(item));
  }
  return items;
}

namespace {

ProgramFinder& ToolFinder() {
  static ProgramFinder finder;
  return finder;
}

}  // namespace

void SetToolProgramFinder(ProgramFinder finder) { ToolFinder() = std::move(finder); }

bool ToolProgramFound(const std::string& program) {
  const ProgramFinder& finder = ToolFinder();
  return finder ? finder(program) : ProgramOnPath(program);
}

bool ProgramOnPath(const std::string& program) {
  if (program.empty()) return false;
  const auto executable = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
  };
  if (program.find('/') != std::string::npos) return executable(program);
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    const size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (!folder.empty() && executable(std::filesystem::path(folder) / program)) return true;
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return false;
}

std::optional<ToolCommand> RemoteDesktopCommand(int32_t tag, const std::string& target, const ToolValues& configured) {
  std::optional<ToolCommand> command = ToolCommandFor(tag, configured);
  if (!command) return std::nullopt;
  static constexpr std::string_view kTarget = "{target}";
  for (std::string& argument : command->arguments) {
    for (size_t at = argument.find(kTarget); at != std::string::npos; at = argument.find(kTarget, at + target.size())) {
      argument.replace(at, kTarget.size(), target);
    }
  }
  return command;
}

std::optional<std::string> AdminShareAddress(std::string_view host, char letter) {
  if (!IsHostNameOrAddress(host) || std::isalpha(static_cast<unsigned char>(letter)) == 0) return std::nullopt;
  return "smb://" + std::string(host) + "/" + std::string(1, letter) + "$";
}

bool IsOpenableWebAddress(std::string_view address) {
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (const char c : address.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "mailto") return colon + 1 < address.size();
  if (scheme != "http" && scheme != "https") return false;
  const std::string_view rest = address.substr(colon + 1);
  return rest.size() > 2 && rest.substr(0, 2) == "//";
}

std::string WebAddressRefusal(std::string_view address) {
  if (IsOpenableWebAddress(address)) return "";
  if (address.find_first_not_of(" \t\r\n") == std::string_view::npos) return "Not opened: no website address is set";
  return "Not opened: only http, https and mailto addresses open";
}

std::string MailtoAddress(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "mailto:";
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '@' || c == '.' || c == '-' || c == '_' || c == '+' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string RefusedHostText(std::string_view host) {
  return "Not started: \"" + std::string(host) + "\" is not a host name or address";
}

std::string NotFoundProgramText(std::string_view program) {
  if (program.empty()) return kNotFoundText;
  return std::string(kNotFoundText) + " \"" + std::string(program) + "\"";
}

}  // namespace qv
