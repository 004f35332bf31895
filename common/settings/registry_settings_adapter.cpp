#include "common/settings/registry_settings_adapter.h"

#include <memory>

namespace qv {

RegistrySettingsAdapter::RegistrySettingsAdapter(const std::string& server) { SetServer(server); }

void RegistrySettingsAdapter::SetServer(const std::string& server) { server_.SetServer(server); }

int RegistrySettingsAdapter::Run(bool alsoCommit) { return server_.Run(alsoCommit); }

std::int32_t RegistrySettingsAdapter::SmtpLogin() const { return server_.Settings().smtpLogin; }

std::string RegistrySettingsAdapter::DeviceFolderTemplate() const { return server_.Settings().prefixDeviceFolders; }

std::string RegistrySettingsAdapter::UserFolderTemplate() const { return server_.Settings().prefixUserFolders; }

std::string RegistrySettingsAdapter::CurrencySymbol() const { return server_.Settings().currencySymbol; }

std::int32_t RegistrySettingsAdapter::KeepOpenMode() const { return server_.Settings().ydbKeepAlive; }

void InstallRegistrySettings() {
  SetRegistrySettingsFactory(
      [](const std::string& server) -> std::unique_ptr<RegistrySettingsSource> {
        return std::make_unique<RegistrySettingsAdapter>(server);
      });
}

}  // namespace qv
