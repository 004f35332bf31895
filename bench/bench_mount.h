// Shared pieces of the benchmarks that mount a database as the console does:
// the mount waited for, and the engine's save imitated so that the console
// mounts anew.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/records/engine_data_store.h"
#include "console/framework/client_setup_data.h"

namespace qv::bench {

// Mounts PATH and polls the settings object until the mount thread is done
// (at most about two minutes); the caller checks IsMounted().
inline ClientSetupData& Mounted(ClientSetupData& settings, const std::string& path) {
  settings.MountDatabase(path);
  for (int i = 0; i < 120000; ++i) {
    settings.Poll(false);
    if (!settings.Mount().IsMountPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return settings;
}

// What the engine's save leaves: the settings block written again, with a
// new last-write time in the header, so that a console mounts anew.
inline bool SaveAgain(const std::string& path) {
  YDB_DataBaseEngine engine;
  if (engine.Open(path, true) != 1) return false;
  std::vector<uint8_t> block(sizeof(EngineDataStore));
  const int32_t read = engine.ReadHeaderBlock(block.data(), block.size());
  const bool written = read > 0 && engine.WriteHeaderBlock(block.data(), block.size()) > 0;
  return engine.Close(false) > 0 && written;
}

}  // namespace qv::bench
