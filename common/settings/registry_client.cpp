#include "common/settings/registry_client.h"

#include <optional>

namespace qv {

RegistryClient::RegistryClient() { create_ = true; }

RegistryClient::~RegistryClient() = default;

int RegistryClient::Run(bool create) {
  create_ = create;
  return RegistryBase::Run(false);
}

int RegistryClient::Read(const std::string& server, int mode, uint32_t /*identityLow*/, uint32_t /*identityHigh*/) {
  return OpenKey(server, mode, std::nullopt, create_);
}

void RegistryClient::SetDefaults(int /*flag*/) {}

}  // namespace qv
