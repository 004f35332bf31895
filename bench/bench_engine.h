// Shared pieces of the benchmarks that run the engine on a database of their
// own: the service settings that point the engine at "net" in a scratch
// folder, and an engine setup whose server probe names this machine without
// asking the system.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/network_devices2.h"
#include "engine/scanning_engine.h"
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

// An engine setup whose server probe reports this machine as `name`.
inline ScanningEngineSetup BenchEngineSetup(const std::string& name = "bench") {
  ScanningEngineSetup setup;
  setup.serverProbe = [name](NetworkDevices2& node) {
    node.deviceName = name;
    node.computerName = name;
    for (char& c : node.computerName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return 1;
  };
  return setup;
}

}  // namespace qv::bench
