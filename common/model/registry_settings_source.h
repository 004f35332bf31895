// RegistrySettingsSource: what the model needs of the installation's
// service settings (the registry key's "\Service" and "\Commit" values):
// the mail settings' login, the two folder templates, the currency symbol
// and the keep-open mode of a console's mount. The model owns one
// such object; the database layer supplies the real one that reads the
// registry key (installed with SetRegistrySettingsFactory at program start),
// and without it the model uses DefaultRegistrySettings, which holds the
// defaults and reads nothing.
//
// An object is used by one thread at a time, like the model that owns it.
// The factory functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

inline constexpr const char* kDefaultDeviceFolderTemplate = "Devices\\[%D]\\";
inline constexpr const char* kDefaultUserFolderTemplate = "Users\\[%W]_[%D]\\";

class RegistrySettingsSource {
 public:
  virtual ~RegistrySettingsSource() = default;
  // The machine whose registry holds the settings ("." or "" this one).
  virtual void SetServer(const std::string& server) = 0;
  // Reads the settings (the "\Service" values, then the "\Commit" values
  // over them when alsoCommit); answers the read's result.
  virtual int Run(bool alsoCommit) = 0;
  // The database identity the read checks the stored one against (0 and 0:
  // no check). Sources that keep no identity ignore it.
  virtual void SetIdentity(std::uint32_t /*low*/, std::uint32_t /*high*/) {}
  // The security login of the mail settings; 0 none.
  virtual std::int32_t SmtpLogin() const = 0;
  virtual std::string DeviceFolderTemplate() const = 0;
  virtual std::string UserFolderTemplate() const = 0;
  // The unit of the report's money columns (the "CurrencySymbol" setting).
  // Sources that hold no such setting answer an empty text.
  virtual std::string CurrencySymbol() const { return {}; }
  // How a console's mount keeps the database file open ("YDB_KeepAlive"):
  // 0 closed after every read, 1 open between reads but closed after every
  // change check and mount, 2 open always. Sources that hold no such
  // setting answer the default, 1.
  virtual std::int32_t KeepOpenMode() const { return 1; }
};

// The defaults, changed only by its setters; Run reads nothing and answers 0.
class DefaultRegistrySettings : public RegistrySettingsSource {
 public:
  void SetServer(const std::string& server) override { server_ = server; }
  int Run(bool) override { return 0; }
  std::int32_t SmtpLogin() const override { return smtpLogin_; }
  std::string DeviceFolderTemplate() const override { return deviceTemplate_; }
  std::string UserFolderTemplate() const override { return userTemplate_; }
  std::string CurrencySymbol() const override { return currencySymbol_; }

  const std::string& Server() const { return server_; }
  void SetSmtpLogin(std::int32_t id) { smtpLogin_ = id; }
  void SetDeviceFolderTemplate(std::string text) { deviceTemplate_ = std::move(text); }
  void SetUserFolderTemplate(std::string text) { userTemplate_ = std::move(text); }
  void SetCurrencySymbol(std::string text) { currencySymbol_ = std::move(text); }

 private:
  std::string server_ = ".";
  std::int32_t smtpLogin_ = 0;
  std::string deviceTemplate_ = kDefaultDeviceFolderTemplate;
  std::string userTemplate_ = kDefaultUserFolderTemplate;
  std::string currencySymbol_;
};

using RegistrySettingsFactory = std::function<std::unique_ptr<RegistrySettingsSource>(const std::string& server)>;

// Installs the factory with which every new model creates its settings
// object (an empty function restores DefaultRegistrySettings).
void SetRegistrySettingsFactory(RegistrySettingsFactory factory);
// A new settings object for the server, from the installed factory.
std::unique_ptr<RegistrySettingsSource> CreateRegistrySettings(const std::string& server);

}  // namespace qv
