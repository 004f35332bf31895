// The service settings of the console's mounted model, as the tool windows
// read and save them: the RegistryServer behind the model's settings source,
// and the write of the service settings this console changed to the
// "\Commit" subkey, which the engine merges over "\Service" on its next
// cycle. A write is skipped while the console may not change the database
// (ClientSetupData::IsChangeDenied), and the answer says so.
//
// User-interface thread only, like the model.
#pragma once

#include <string>

namespace qv {

class ClientSetupData;
class RegistryServer;

// The service settings of the mounted model (null when the model does not
// read them through the registry).
RegistryServer* ServiceSettingsServer(ClientSetupData& settings);

// Writes the service settings changed since they were read (or last
// written) to the "\Commit" subkey (RegistryServer::WriteChanges) unless
// the console may not change the database. `code` is the write's answer (not set when
// skipped); the text says what was not saved (empty when saved).
struct SettingsWrite {
  bool attempted = false;
  int code = 0;
  std::string text;
};
SettingsWrite WriteServiceSettings(ClientSetupData& settings);

}  // namespace qv
