// EngineSettingsSource: the model's settings object in the engine, an
// EngineRegistryServer behind the model's RegistrySettingsSource seam, so
// that EngineData::LoadEngineSettings runs the engine's own read.
// InstallEngineRegistrySettings makes every model created afterwards use one.
//
// An object belongs to the model that owns it (one thread at a time);
// InstallEngineRegistrySettings is safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "common/model/registry_settings_source.h"
#include "engine/core/engine_registry_server.h"

namespace qv {

class EngineSettingsSource : public RegistrySettingsSource {
 public:
  explicit EngineSettingsSource(const std::string& server) { SetServer(server); }

  // "." and "" are this machine: the engine's settings live in its own store.
  void SetServer(const std::string& server) override { server_.SetServer(server == "." ? "" : server); }
  int Run(bool alsoCommit) override { return server_.Run(alsoCommit); }
  void SetIdentity(std::uint32_t low, std::uint32_t high) override { server_.SetIdentity(low, high); }
  std::int32_t SmtpLogin() const override { return server_.Settings().smtpLogin; }
  std::string DeviceFolderTemplate() const override { return server_.Settings().prefixDeviceFolders; }
  std::string UserFolderTemplate() const override { return server_.Settings().prefixUserFolders; }
  std::string CurrencySymbol() const override { return server_.Settings().currencySymbol; }

  EngineRegistryServer& Server() { return server_; }
  const EngineRegistryServer& Server() const { return server_; }

 private:
  EngineRegistryServer server_;
};

void InstallEngineRegistrySettings();

}  // namespace qv
