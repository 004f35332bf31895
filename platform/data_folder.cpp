#include "platform/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/file_system.h"

namespace qv {
namespace {

bool WritableOrCreatable(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return access(folder.c_str(), W_OK | X_OK) == 0;
  const auto parent = folder.parent_path();
  return std::filesystem::is_directory(parent, ec) && access(parent.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::filesystem::path DataFolder() {
  if (const char* home = std::getenv("QUORVANTIS_HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home);
  }
  const std::filesystem::path system("/var/lib/quorvantis");
  if (WritableOrCreatable(system)) return system;
  const char* user = std::getenv("HOME");
  return std::filesystem::path(user != nullptr && *user != '\0' ? user : "/tmp") / ".local/share/quorvantis";
}

bool EnsureDataFolder(std::string* error) {
  const auto folder = DataFolder();
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  if (const Status made = PosixFileSystem()->CreateFolders(folder.string()); !made) {
    if (error != nullptr) *error = made.Context("cannot create the data folder").Text();
    return false;
  }
  return true;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace qv
