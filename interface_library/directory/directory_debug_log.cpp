#include "interface_library/directory/directory_debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/data_folder.h"
#include "platform/file_system.h"

namespace qv {

std::filesystem::path DirectoryDebugLog::File() { return DataFolder() / "logs" / "directory-debug.log"; }

void DirectoryDebugLog::Note(std::string_view name, std::string_view value) const {
  if (!enabled_) return;
  const std::filesystem::path file = File();
  (void)PosixFileSystem()->CreateFolders(file.parent_path().string());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0640);
  if (fd < 0) return;
  std::string line;
  line.reserve(name.size() + value.size() + 4);
  line.append(name).append(" = ").append(value).append("\n");
  // One write, so that lines of several processes do not interleave.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace qv
