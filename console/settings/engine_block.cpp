#include "console/settings/engine_block.h"

#include <string>

#include "common/model/engine_data.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"
#include "console/settings/settings_channels.h"
#include "console/tools/service_settings_access.h"

namespace qv {

void SetOptionBit(uint32_t& word, uint32_t bit, bool on) {
  if (on) {
    word |= bit;
  } else {
    word &= ~bit;
  }
}

bool CommitEngineSection(SettingsChannels& channels, const EngineSection& section) {
  const auto* block = reinterpret_cast<const uint8_t*>(&channels.Model().store);
  return channels.Commit(std::string(section.kind), block + section.offset, static_cast<int>(section.size));
}

ServiceSettings* ServiceSettingsOf(SettingsChannels& channels) {
  RegistryServer* server = ServiceSettingsServer(channels.Settings());
  return server != nullptr ? &server->Settings() : nullptr;
}

}  // namespace qv
