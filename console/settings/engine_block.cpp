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
  return channels.CommitSection(section);
}

ServiceSettings* ServiceSettingsOf(SettingsChannels& channels) {
  RegistryServer* server = ServiceSettingsServer(channels.Settings());
  return server != nullptr ? &server->Settings() : nullptr;
}

}  // namespace qv
