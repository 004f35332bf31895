#include "platform/registry_machines.h"

#include "platform/machine_name.h"

#include <unistd.h>

#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/registry_values.h"
#include "platform/trusted_link.h"

namespace qv {
namespace {

// A configuration file of a few lines; anything larger is not one.
constexpr std::uint64_t kMaxMachinesFileSize = 1024 * 1024;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

}  // namespace

std::filesystem::path LocalRegistryRoot() { return DataFolder() / "registry"; }

std::filesystem::path RegistryMachinesFile() { return DataFolder() / "registry-machines.conf"; }

bool IsLocalMachineName(std::string_view machine) {
  if (machine.empty() || machine == "." || RegistryNamesEqual(machine, "localhost")) return true;
  const std::string host = SystemHostName();
  if (host.empty()) return false;
  if (RegistryNamesEqual(machine, host)) return true;
  // "srv" names "srv.example.org" and the other way round.
  const std::string_view hostShort = std::string_view(host).substr(0, host.find('.'));
  const std::string_view machineShort = machine.substr(0, machine.find('.'));
  return RegistryNamesEqual(machineShort, hostShort) &&
         (machineShort.size() == machine.size() || hostShort.size() == host.size());
}

std::optional<std::filesystem::path> RegistryRootForMachine(std::string_view machine, std::string* error) {
  if (IsLocalMachineName(machine)) return LocalRegistryRoot();
  const auto file = RegistryMachinesFile();
  // Reached from the data folder as every file there (a link at its name
  // followed only when root or this program's account owns it) and read
  // from the folder held, through the file seam: a named pipe or a device
  // there is refused at once instead of hanging every connection.
  auto reached = OpenConfiguredFileFolder(file.string(), DataFolder().string());
  auto bytes = reached ? ReadWholeFile(*PosixFileSystem(), reached->path, kMaxMachinesFileSize, false,
                                       reached->folder.Get())
                       : Result<std::vector<std::uint8_t>>(reached.GetStatus());
  if (!bytes) {
    if (error != nullptr) {
      const Status& status = bytes.GetStatus();
      *error = "the registry of \"" + std::string(machine) + "\" is not reachable: " +
               (status.Code() == StatusCode::kNotFound
                    ? "no folder configured for it (" + file.string() + " does not exist)"
                    : status.Text());
    }
    return std::nullopt;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::string_view rest = TrimBlanks(line);
    if (rest.empty() || rest.front() == '#') continue;
    const size_t blank = rest.find_first_of(" \t");
    if (blank == std::string_view::npos) continue;  // a name without a folder configures nothing
    const std::string_view name = rest.substr(0, blank);
    const std::string_view folder = TrimBlanks(rest.substr(blank));
    if (!RegistryNamesEqual(name, machine)) continue;
    std::filesystem::path root{std::string(folder)};
    std::error_code ec;
    if (!root.is_absolute() || !std::filesystem::is_directory(root, ec)) {
      if (error != nullptr) {
        *error = "the registry of \"" + std::string(machine) + "\" is not reachable: its configured folder " +
                 root.string() + " is not an absolute path of a folder";
      }
      return std::nullopt;
    }
    return root;
  }
  if (error != nullptr) {
    *error = "the registry of \"" + std::string(machine) + "\" is not reachable: no folder configured for it in " +
             file.string();
  }
  return std::nullopt;
}

}  // namespace qv
