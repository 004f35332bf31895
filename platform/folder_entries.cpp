#include "platform/folder_entries.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace qv {

std::optional<std::uint32_t> RegularFilesIn(int folder, std::span<const std::string_view> names) {
  if (names.size() > 32) return std::nullopt;
  std::uint32_t found = 0;
  alignas(8) char buffer[4096];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    if (got == 0) return found;
    for (long at = 0; at < got;) {
      // A struct linux_dirent64: inode (8 bytes), offset (8), record
      // length (2), type (1), the name ending in NUL.
      unsigned short length = 0;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      if (length == 0) return std::nullopt;
      const auto type = static_cast<unsigned char>(buffer[at + 18]);
      const std::string_view name(buffer + at + 19);
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (name != names[i]) continue;
        if (type == DT_REG || (type == DT_UNKNOWN && RegularFileIn(folder, std::string(name)))) found |= 1u << i;
      }
      at += length;
    }
  }
}

}  // namespace qv
