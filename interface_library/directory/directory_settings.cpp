#include "interface_library/directory/directory_settings.h"

#include <cstdlib>

#include "common/settings/registry_base.h"
#include "interface_library/wmi/interface_settings.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

class DirectoryKeyReader final : public RegistryBase {
 public:
  DirectoryKeyReader(DirectorySettings& settings, std::string uriValue)
      : settings_(settings), uriValue_(std::move(uriValue)) {}

  int Read(const std::string& server, int /*mode*/, uint32_t, uint32_t) override {
    const std::string subkey = "\\" + std::string(kRegistryProductKey) + "\\" + std::string(kInterfaceSubkey);
    const int opened = OpenKey(server, 0, subkey, false);
    if (opened <= 0) return opened;
    const Registry& registry = *OpenRegistry();
    auto note = [&](std::string_view name, const RegistryStatus& status) {
      if (status.error == RegistryError::kNotFound) return;
      if (!settings_.note.empty()) settings_.note += "; ";
      settings_.note += KeyPath() + "\\" + std::string(name) + ": " + status.message;
    };
    for (const auto& [name, value] : registry.Values().Entries()) {
      if (name.size() > kLdapUriValuePrefix.size() &&
          AsciiEqualsIgnoringCase(std::string_view(name).substr(0, kLdapUriValuePrefix.size()), kLdapUriValuePrefix)) {
        settings_.configuredDomains.push_back(name.substr(kLdapUriValuePrefix.size()));
      }
    }
    std::string text;
    if (!uriValue_.empty()) {
      const RegistryStatus read = registry.ReadString(uriValue_, text);
      if (read.Ok() && !text.empty()) settings_.uri = text;
      if (!read.Ok()) note(uriValue_, read);
    }
    const RegistryStatus ca = registry.ReadString(kLdapCaFileValue, text);
    if (ca.Ok()) settings_.caFile = text;
    else note(kLdapCaFileValue, ca);
    int32_t number = 0;
    const RegistryStatus plain = registry.ReadInteger(kLdapAllowPlainBindValue, number);
    if (plain.Ok()) settings_.allowPlainBind = number != 0;
    else note(kLdapAllowPlainBindValue, plain);
    const RegistryStatus timeout = registry.ReadInteger(kLdapTimeoutValue, number);
    if (timeout.Ok() && number > 0) settings_.timeoutSeconds = number;
    else if (!timeout.Ok()) note(kLdapTimeoutValue, timeout);
    return CloseKey(1);
  }

  void SetDefaults(int) override {}

 private:
  DirectorySettings& settings_;
  std::string uriValue_;
};

}  // namespace

DirectorySettings ReadDirectorySettings(std::string_view domain) {
  DirectorySettings settings;
  std::string lowerDomain(domain);
  for (char& c : lowerDomain) c = AsciiLower(c);
  if (!domain.empty()) settings.uri = "ldap://" + std::string(domain);
  DirectoryKeyReader reader(settings, domain.empty() ? std::string() : std::string(kLdapUriValuePrefix) + lowerDomain);
  reader.SetServer(".");
  reader.Run(false);
  if (const char* uri = std::getenv(kLdapUriVariable); uri != nullptr && *uri != '\0') settings.uri = uri;
  if (const char* ca = std::getenv(kLdapCaFileVariable); ca != nullptr && *ca != '\0') settings.caFile = ca;
  return settings;
}

}  // namespace qv
