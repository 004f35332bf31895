// Shared pieces of the benchmarks that mount a database as the console does:
// the mount waited for, and the engine's save imitated so that the console
// mounts anew.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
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

// The benchmark's database: `write(path)` makes it as "large.ydb" in the
// bench's own folder, which QUORVANTIS_HOME then names, and SETTINGS mounts
// it as the console does. False, with the reason on stderr, when either fails.
template <typename Write>
bool MountLargeDatabase(const char* bench, ClientSetupData& settings, Write&& write) {
  const std::filesystem::path folder = BenchFolder(bench);
  ::setenv("QUORVANTIS_HOME", folder.c_str(), 1);
  const std::string path = (folder / "large.ydb").string();
  if (!write(path)) {
    std::fprintf(stderr, "%s: the database could not be written\n", bench);
    return false;
  }
  if (!Mounted(settings, path).IsMounted()) {
    std::fprintf(stderr, "%s: the database did not mount\n", bench);
    return false;
  }
  return true;
}

// Ends writing a benchmark's database: STORE as its settings block, then
// the database closed. False when either fails.
inline bool WriteSettingsAndClose(YDB_DataBaseEngine& engine, const EngineDataStore& store) {
  const auto block = store.Bytes();
  if (engine.WriteHeaderBlock(block.data(), block.size()) <= 0) return false;
  return engine.Close(false) > 0;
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
