#include "console/tools/service_settings_access.h"

#include "common/model/engine_data.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/tools/change_refusals.h"

namespace qv {

RegistryServer* ServiceSettingsServer(ClientSetupData& settings) {
  EngineData* model = settings.Model();
  if (model == nullptr) return nullptr;
  auto* adapter = dynamic_cast<RegistrySettingsAdapter*>(&model->RegistrySettings());
  return adapter != nullptr ? &adapter->Server() : nullptr;
}

SettingsWrite WriteServiceSettings(ClientSetupData& settings) {
  SettingsWrite write;
  RegistryServer* server = ServiceSettingsServer(settings);
  if (settings.IsChangeDenied() || server == nullptr) {
    write.text = SettingsWriteText(0, true);
    return write;
  }
  write.attempted = true;
  write.code = server->WriteChanges();
  write.text = SettingsWriteText(write.code, false);
  return write;
}

}  // namespace qv
