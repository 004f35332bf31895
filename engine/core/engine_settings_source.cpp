#include "engine/core/engine_settings_source.h"

#include <memory>

namespace qv {

void InstallEngineRegistrySettings() {
  SetRegistrySettingsFactory([](const std::string& server) -> std::unique_ptr<RegistrySettingsSource> {
    return std::make_unique<EngineSettingsSource>(server);
  });
}

}  // namespace qv
