#include "common/base/system_paths.h"

#include <algorithm>

#include "common/base/text_tools.h"

namespace qv::SystemTools {

namespace {

bool IsPosixPath(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::string AdminSharePath(std::string_view path, std::string_view server) {
  if (IsPosixPath(path)) return std::string(path);
  std::string_view name = server;
  while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  name = name.substr(0, name.find('\\'));
  const std::string host = name.empty() ? std::string(".") : std::string(name);

  const bool network = path.find("\\\\") != std::string_view::npos;
  const std::size_t driveColon = path.find(":\\");
  if (!network && driveColon == 1) {
    return "\\\\" + host + "\\" + path[0] + "$\\" + std::string(path.substr(3, 256));
  }
  if (network || driveColon != std::string_view::npos) return std::string(path);
  return "\\\\" + host + "\\" + std::string(path);
}

std::string LowerCaseWindowsPath(std::string_view path) {
  return IsPosixPath(path) ? std::string(path) : TextTools::ToLowerAscii(path);
}

std::string PathBelow(std::string_view root, std::string_view relative) {
  std::string below(relative);
  if (IsPosixPath(root)) std::replace(below.begin(), below.end(), '\\', '/');
  return std::string(root) + below;
}

std::string LocalPathFromAdminShare(std::string_view path) {
  if (IsPosixPath(path)) return std::string(path);
  if (path.starts_with("\\\\")) {
    const std::size_t dollar = path.find("$\\", 1);
    if (dollar != std::string_view::npos) {
      std::string local;
      local += path[dollar - 1];
      local += ':';
      local += path.substr(dollar + 1, 255);
      return TextTools::ToLowerAscii(local);
    }
  }
  return TextTools::ToLowerAscii(path);
}

void SplitDatabasePath(std::string_view path, std::string& server, std::string& fileName, std::string& folder) {
  char separator = '\\';
  std::string folderPart;
  if (IsPosixPath(path)) {
    separator = '/';
    server.clear();
    folderPart = std::string(path);
  } else if (path.starts_with("\\\\")) {
    const std::string_view rest = path.substr(2);
    const std::size_t slash = rest.find('\\');
    server = std::string(rest.substr(0, slash));
    folderPart = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash + 1));
  } else {
    server = '.';
    folderPart = std::string(path);
  }
  if (separator == '\\' && folderPart.find("$\\", 1) != std::string::npos) {
    folderPart = TextTools::ReplaceAll(folderPart, "$\\", ":\\");
  }
  const std::size_t last = folderPart.rfind(separator);
  if (last == std::string::npos) {
    // No folder at all: the whole part is the file name.
    fileName = folderPart;
    folder.clear();
    return;
  }
  fileName = folderPart.substr(last + 1);
  folder = folderPart.substr(0, last + 1);
}

}  // namespace qv::SystemTools
