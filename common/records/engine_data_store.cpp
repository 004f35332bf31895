#include "common/records/engine_data_store.h"

#include <cstring>

#include "common/records/record_flags.h"

namespace qv {

void EngineDataStore::SetDefaults() {
  blockMarker = 1;
  settingsVersion = kEngineSettingsVersion;
  carried40 = 30;
  SetDefaultEngineFlags(engineOptions);
  discoveryOptions = kDefaultDiscoveryOptions;
  workerThreadLimit = 4;
  rediscoverMinutes = 60;
  section3Carried77 = 4;
  eventFileTargets = kDefaultNotificationTargets;
  informationLogTargets = kDefaultNotificationTargets;
  mailTargets = kDefaultNotificationTargets;
  probeTimeoutMs = 1000;
  pingRetriesComputers = 1;
  pingRetriesNetworkDevices = 1;
  logLevel = 3;
  restrictionWord = 0xFFFFFFFFu;
  carried24 = 100;
  idleMinutes = 5;
}

std::span<const uint8_t> EngineDataStore::Bytes() const {
  return {reinterpret_cast<const uint8_t*>(this), sizeof *this};
}

std::span<const uint8_t> EngineDataStore::SectionBytes(const EngineSection& section) const {
  return Bytes().subspan(section.offset, section.size);
}

bool EngineDataStore::ApplySection(const EngineSection& section, std::span<const uint8_t> payload) {
  if (payload.size() < section.size || section.offset + section.size > sizeof *this) return false;
  std::memcpy(reinterpret_cast<uint8_t*>(this) + section.offset, payload.data(), section.size);
  return true;
}

bool EngineDataStore::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() != sizeof *this) return false;
  std::memcpy(static_cast<void*>(this), bytes.data(), sizeof *this);
  return true;
}

uint32_t WithTargetInUseBit(uint32_t word) {
  const bool inUse = (word & (kTargetTaskDeadlines | kTargetDevices | kTargetUsers | kTargetOk | kTargetDomains)) != 0 ||
                     (word & kTargetSystemOff) == 0;
  return inUse ? word | kTargetInUse : word & ~kTargetInUse;
}

}  // namespace qv
