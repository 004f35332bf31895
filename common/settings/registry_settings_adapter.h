// RegistrySettingsAdapter: the model's view of the service settings
// (RegistrySettingsSource) over the registry key that RegistryServer reads.
// The records library cannot reach the registry key itself; a program calls
// InstallRegistrySettings() once at start, and from then on every new model
// reads its mail login, folder templates, currency symbol and keep-open mode
// from the installation's "\Service" and "\Commit" values.
//
// An adapter belongs to the model that owns it and is used by one thread at a
// time. InstallRegistrySettings is safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "common/model/registry_settings_source.h"
#include "common/settings/registry_server.h"

namespace qv {

class RegistrySettingsAdapter : public RegistrySettingsSource {
 public:
  // Holds the defaults until the first Run; nothing is read here.
  explicit RegistrySettingsAdapter(const std::string& server);

  void SetServer(const std::string& server) override;
  // RegistryServer::Run's answer (1 or 2 read; the codes are in
  // registry_server.h). Every Run starts from the defaults: nothing of an
  // earlier read survives one that finds no key.
  int Run(bool alsoCommit) override;
  std::int32_t SmtpLogin() const override;
  std::string DeviceFolderTemplate() const override;
  std::string UserFolderTemplate() const override;
  std::string CurrencySymbol() const override;
  std::int32_t KeepOpenMode() const override;

  // The settings object underneath (the whole set, its log, Write).
  RegistryServer& Server() { return server_; }
  const RegistryServer& Server() const { return server_; }

 private:
  RegistryServer server_;
};

// Makes every model created from now on read its service settings through a
// RegistrySettingsAdapter. Programs call it once at start, before the first
// model is made.
void InstallRegistrySettings();

}  // namespace qv
