#include "interface_library/wmi/interface_settings.h"

#include <cstdlib>
#include <optional>

#include "common/settings/registry_base.h"
#include "platform/data_folder.h"

namespace qv {
namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Opens "\Software\KX Software\Quorvantis Pro\Interface" as the settings
// objects open their subkeys (with the same fallback to the 32-bit path) and
// reads its value.
class InterfaceKeyReader final : public RegistryBase {
 public:
  explicit InterfaceKeyReader(InterfaceSettings& settings) : settings_(settings) {}

  int Read(const std::string& server, int /*mode*/, uint32_t, uint32_t) override {
    const std::string subkey = "\\" + std::string(kRegistryProductKey) + "\\" + std::string(kInterfaceSubkey);
    const int opened = OpenKey(server, 0, subkey, false);
    if (opened <= 0) return opened;  // no key: the defaults stand
    const Registry& registry = *OpenRegistry();
    std::string folder;
    const RegistryStatus read = registry.ReadString(kRecordedMachinesFolderValue, folder);
    if (read.Ok()) {
      if (!folder.empty()) settings_.recordedMachinesFolder = WithSlash(std::move(folder));
    } else if (read.error != RegistryError::kNotFound) {
      settings_.note = KeyPath() + "\\" + std::string(kRecordedMachinesFolderValue) + ": " + read.message;
    }
    return CloseKey(1);
  }

  void SetDefaults(int) override {}

 private:
  InterfaceSettings& settings_;
};

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string DefaultRecordedMachinesFolder() { return WithSlash((DataFolder() / "wmi-recorded").string()); }

InterfaceSettings ReadInterfaceSettings() {
  InterfaceSettings settings;
  settings.recordedMachinesFolder = DefaultRecordedMachinesFolder();
  InterfaceKeyReader reader(settings);
  reader.SetServer(".");
  reader.Run(false);
  if (std::optional<std::string> folder = Variable(kRecordedMachinesVariable)) {
    settings.recordedMachinesFolder = WithSlash(std::move(*folder));
  }
  const std::optional<std::string> noRemote = Variable(kNoRemoteWmiVariable);
  settings.remoteDisabled = noRemote && *noRemote != "0";
  return settings;
}

}  // namespace qv
