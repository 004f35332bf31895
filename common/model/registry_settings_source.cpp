#include "common/model/registry_settings_source.h"

#include <mutex>

namespace qv {

namespace {

std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}

RegistrySettingsFactory& Factory() {
  static RegistrySettingsFactory factory;
  return factory;
}

}  // namespace

void SetRegistrySettingsFactory(RegistrySettingsFactory factory) {
  std::lock_guard<std::mutex> guard(FactoryLock());
  Factory() = std::move(factory);
}

std::unique_ptr<RegistrySettingsSource> CreateRegistrySettings(const std::string& server) {
  RegistrySettingsFactory factory;
  {
    std::lock_guard<std::mutex> guard(FactoryLock());
    factory = Factory();
  }
  if (factory) {
    if (auto made = factory(server)) return made;
  }
  auto settings = std::make_unique<DefaultRegistrySettings>();
  settings->SetServer(server);
  return settings;
}

}  // namespace qv
