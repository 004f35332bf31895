#include "engine/core/file_operations.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/base/system_texts.h"
#include "platform/file_system.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The system's text of an error, without line ends, and ". ".
std::string ErrorSentence(int error) {
  std::string text = SystemTools::WindowsErrorText(static_cast<uint32_t>(error));
  std::erase(text, '\r');
  std::erase(text, '\n');
  return text + ". ";
}

// Copies one file (contents and mode bits), overwriting; a link is copied
// as a link. 0, or the errno of the failure.
int CopyOneFile(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(from, error);
  if (error) return error.value();
  if (fs::is_symlink(status)) {
    const fs::path link = fs::read_symlink(from, error);
    if (error) return error.value();
    fs::remove(to, error);
    fs::create_symlink(link, to, error);
    return error ? error.value() : 0;
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  return error ? error.value() : 0;
}

bool IsRegular(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error) && !entry.is_symlink(error);
}

}  // namespace

std::string WithSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
  return folder + "/";
}

int32_t CopyFilesByPattern(const std::string& pattern, const std::string& source, bool keepSource,
                           std::string& errorText, const std::string& target) {
  errorText.clear();
  std::error_code error;
  if (const Status made = PosixFileSystem()->CreateFolders(target); !made) {
    errorText = ErrorSentence(made.SystemError() != 0 ? made.SystemError() : ENOTDIR);
    return -1;
  }
  std::vector<fs::path> matches;
  fs::directory_iterator folder(source, error);
  if (error) {
    errorText = ErrorSentence(error.value());
    return 0;
  }
  for (const fs::directory_entry& entry : folder) {
    if (!IsRegular(entry)) continue;
    const std::string name = entry.path().filename().string();
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0) matches.push_back(entry.path());
  }
  if (matches.empty()) {
    errorText = ErrorSentence(ENOENT);
    return 0;
  }
  std::sort(matches.begin(), matches.end());
  int32_t copied = 0;
  for (const fs::path& from : matches) {
    const int failed = CopyOneFile(from, fs::path(WithSeparator(target) + from.filename().string()));
    if (failed != 0) {
      errorText += ErrorSentence(failed);
      return -(copied + 1);
    }
    ++copied;
    if (!keepSource) fs::remove(from, error);
  }
  return copied;
}

bool CopyFolderTree(const std::string& source, const std::string& target, std::string& errorText) {
  std::error_code error;
  fs::recursive_directory_iterator walk(source, fs::directory_options::none, error);
  if (error) {
    errorText = source + ": " + ErrorSentence(error.value());
    return false;
  }
  bool whole = true;
  for (auto it = fs::begin(walk); it != fs::end(walk); it.increment(error)) {
    if (error) {
      if (errorText.empty()) errorText = source + ": " + ErrorSentence(error.value());
      whole = false;
      break;
    }
    const fs::directory_entry& entry = *it;
    std::error_code kind;
    if (entry.is_directory(kind) && !entry.is_symlink(kind)) continue;
    // Lexical: resolving would follow a link out of the tree.
    const fs::path relative = entry.path().lexically_relative(fs::path(source));
    const fs::path to = fs::path(target) / relative;
    // A folder that cannot be made fails the copy into it below.
    (void)PosixFileSystem()->CreateFolders(to.parent_path().string());
    const int failed = CopyOneFile(entry.path(), to);
    if (failed != 0) {
      if (errorText.empty()) errorText = entry.path().string() + ": " + ErrorSentence(failed);
      whole = false;
    }
  }
  return whole;
}

int32_t MoveFileOrFolder(const std::string& source, const std::string& target) {
  std::error_code error;
  const fs::file_status from = fs::symlink_status(source, error);
  if (error || !fs::exists(from)) return -1;
  if (::rename(source.c_str(), target.c_str()) == 0) return 1;
  const int renameError = errno;
  const bool folder = fs::is_directory(from);
  if (!folder) {
    if (renameError != EXDEV) return -1;
    if (CopyOneFile(source, target) != 0) return -1;
    fs::remove(source, error);
    return error ? -1 : 1;
  }
  // A folder onto an existing one, or onto another file system: copy the
  // tree, then remove the source once every file is there.
  if (renameError != EXDEV && renameError != ENOTEMPTY && renameError != EEXIST) return -1;
  std::string text;
  if (!CopyFolderTree(source, target, text)) return -1;
  fs::remove_all(source, error);
  return error ? -1 : 1;
}

int64_t FileSizeOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -2;
  struct stat info {};
  const bool ok = ::fstat(fd, &info) == 0;
  ::close(fd);
  return ok ? static_cast<int64_t>(info.st_size) : -2;
}

}  // namespace qv
