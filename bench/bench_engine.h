// Shared pieces of the benchmarks that run the engine on a database of their
// own: the service settings that point the engine at "net" in a scratch
// folder, and an engine setup whose server probe names this machine without
// asking the system.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "engine/core/scanning_engine.h"
#include "engine/cycle/default_cycle_stages.h"
#include "engine/worker/network_devices2.h"
#include "platform/registry.h"

namespace qv::bench {

// Makes `folder` the data folder of this process and points its service
// settings at the database "net" there (its log beside it); false when the
// settings cannot be written.
inline bool UseBenchDatabase(const std::filesystem::path& folder) {
  setenv("QUORVANTIS_HOME", folder.c_str(), 1);
  Registry registry;
  if (!registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true)) return false;
  RegistryValues values;
  values.Set("DatabaseName", RegistryValue::String("net"));
  values.Set("DatabaseDir", RegistryValue::String(folder.string() + "/"));
  values.Set("DatabaseLog", RegistryValue::String(folder.string() + "/"));
  return registry.WriteValues(values).Ok();
}

// An IP-range monitor (id 1) over `first` to `last` (first octet in the
// high byte) with one TCP port, at the head of the model's monitors.
inline void AddRangeMonitor(EngineData& model, uint32_t first, uint32_t last, uint16_t port) {
  auto monitor = std::make_unique<MonitorObject>();
  monitor->Image().id = 1;
  monitor->Image().kind = kMonitorKindIpRange;
  monitor->Image().ports.firstAddress = first;
  monitor->Image().ports.lastAddress = last;
  monitor->Image().ports.ports[0] = port;
  monitor->Image().ports.portOptions[0] = 1;
  model.InsertMonitorAtHead(std::move(monitor));
}

// An engine setup whose server probe reports this machine as `name`.
inline ScanningEngineSetup BenchEngineSetup(const std::string& name = "bench") {
  ScanningEngineSetup setup;
  setup.stages = DefaultCycleStages();
  setup.serverProbe = [name](NetworkDevices2& node) {
    node.deviceName = name;
    node.computerName = name;
    for (char& c : node.computerName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return 1;
  };
  return setup;
}

}  // namespace qv::bench
