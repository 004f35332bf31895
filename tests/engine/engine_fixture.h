// Shared pieces of the engine tests: a temporary data folder whose "\Service"
// key names a database in it, stages that record what the cycle asked of
// them, and a cycle run that turns the engine's fatal stop into a value.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_fatal_stop.h"
#include "engine/core/scanning_engine.h"
#include "engine/cycle/default_cycle_stages.h"
#include "platform/registry.h"
#include "tests/support/temp_home.h"

namespace qv::test {

inline constexpr const char* kServiceKey = "\\Software\\KX Software\\Quorvantis Pro\\Service";
inline constexpr const char* kCommitKey = "\\Software\\KX Software\\Quorvantis Pro\\Commit";

using StatusPair = std::pair<int, int>;

class EngineTest : public ::testing::Test {
 public:
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 protected:
  TempHome home_;

  std::string Folder() const { return home_.Path().string() + "/"; }
  std::string DatabasePath() const { return Folder() + "net.ydb"; }
  std::string LogPath() const { return Folder() + "net.log"; }

  static void Put(const std::string& key, const RegistryValues& values) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(key, true)) << registry.LastStatus().message;
    ASSERT_TRUE(registry.WriteValues(values).Ok());
  }
  static void PutOne(const std::string& key, const std::string& name, RegistryValue value) {
    RegistryValues values;
    values.Set(name, std::move(value));
    Put(key, values);
  }
  static RegistryValues Get(const std::string& key) {
    Registry registry;
    if (!registry.OpenKey(key, false)) return {};
    return registry.Values();
  }
  static std::optional<RegistryValue> GetValue(const std::string& key, const std::string& name) {
    const RegistryValues values = Get(key);
    const RegistryValue* value = values.Find(name);
    return value ? std::optional<RegistryValue>(*value) : std::nullopt;
  }
  static int64_t Number(const std::string& name) {
    const auto value = GetValue(kServiceKey, name);
    return value ? value->number : -999999;
  }
  static std::string Text(const std::string& name, const std::string& key = kServiceKey) {
    const auto value = GetValue(key, name);
    return value ? value->text : "<missing>";
  }

  // "\Service" names the database "net" in the data folder.
  void NameDatabase() {
    RegistryValues values;
    values.Set("DatabaseName", RegistryValue::String("net"));
    values.Set("DatabaseDir", RegistryValue::String(Folder()));
    Put(kServiceKey, values);
  }
  void SetPreviousStatus(int step, int progress, const std::string& message = "earlier") {
    RegistryValues values;
    values.Set("Engine_Step", RegistryValue::Int32(step));
    values.Set("Engine_Progress", RegistryValue::Int32(progress));
    values.Set("Engine_Time", RegistryValue::DateTimeDays(46000.5));
    values.Set("Engine_Message", RegistryValue::String(message));
    Put(kServiceKey, values);
  }

  // A setup whose probe names this machine "engine-host" and that records
  // every status pair.
  ScanningEngineSetup EngineSetup() {
    ScanningEngineSetup setup;
    setup.stages = DefaultCycleStages();
    setup.serverProbe = [](NetworkDevices2& node) {
      node.deviceName = "Engine-Host";
      node.computerName = "ENGINE-HOST";
      node.address = "127.0.0.1";
      node.serverType = 0x803;
      node.osVersion = 0x0A00;
      return 1;
    };
    setup.statusObserver = [this](int step, int progress) { pairs_.emplace_back(step, progress); };
    return setup;
  }

  // Constructs an engine and runs one cycle: 0 clean, else the fatal code.
  int32_t RunCycle(ScanningEngineSetup setup, const std::function<void(ScanningEngine&)>& before = {}) {
    try {
      ScanningEngine engine(std::move(setup));
      if (before) before(engine);
      engine.RunScanCycle();
      return 0;
    } catch (const EngineFatalStop& stop) {
      statusWritten_ = stop.statusWritten;
      return stop.code;
    }
  }

  std::vector<StatusPair> pairs_;
  bool statusWritten_ = false;
};

}  // namespace qv::test
