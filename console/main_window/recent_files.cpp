#include "console/main_window/recent_files.h"

#include <algorithm>
#include <cctype>

#include "common/base/format_tools.h"

namespace qv {

bool IsWindowsFormPath(std::string_view path) {
  if (path.size() >= 2 && path.substr(0, 2) == "\\\\") return true;
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

std::string RecentForm(std::string_view path) {
  std::string form(path);
  if (IsWindowsFormPath(path)) {
    for (char& c : form) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return form;
}

int AddRecentPath(std::vector<std::string>& recent, std::string_view path) {
  if (path.empty()) return -1;
  const std::string form = RecentForm(path);
  if (std::find(recent.begin(), recent.end(), form) != recent.end()) return 0;
  recent.push_back(form);
  while (recent.size() > kRecentLimit) recent.erase(recent.begin());
  return 1;
}

std::string RecentCaption(std::string_view path) {
  const size_t slash = path.find_last_of(IsWindowsFormPath(path) ? "\\/" : "/");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name) + " (" + std::string(path) + ")";
}

bool LogFileNeedsConfirmation(uint64_t size, bool remoteMount) {
  return size > (remoteMount ? kRemoteLogAskAbove : kLocalLogAskAbove);
}

std::string LogFileQuestion(uint64_t size) {
  return "The file is " + FormatTools::FileSizeText(size) + ". Continue launch?";
}

}  // namespace qv
