#include "console/settings/setup_model_pages.h"

#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/client_setup_data.h"

namespace qv {
namespace {

void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

}  // namespace

bool ModelSetupPages::ApplySetupPages(const SetupEngineValues& values, std::string& reason) {
  EngineDataStore& store = client_.ModelRef().store;
  const auto commit = [&](const EngineSection& section, const char* page) {
    const std::span<const uint8_t> bytes = store.SectionBytes(section);
    if (client_.Commit(std::string(section.kind), bytes.data(), static_cast<int>(bytes.size())) > 0) return true;
    reason = std::string("page ") + page + ", commit " + std::string(section.kind);
    return false;
  };
  store.idleMinutes = static_cast<uint32_t>(values.scanSleep);
  if (!commit(kEngineSection, "_Settings")) return false;
  SetBit(store.engineOptions, kEngineOptionEventFile, values.perDeviceLog);
  SetBit(store.engineOptions, kEngineOptionPerNodeFolders, values.perDeviceLog);
  if (!commit(kEngineSection, "_Log settings")) return false;
  SetBit(store.discoveryOptions, kDiscoveryHostsFile, values.checkHosts);
  if (!commit(kEngineSection, "_Discovery") || !commit(kEngineSection3, "_Discovery")) return false;
  SetBit(store.engineOptions, kEngineOptionPreferIPv4, !values.preferIPv6);
  return commit(kEngineSection, "_Advanced options");
}

}  // namespace qv
