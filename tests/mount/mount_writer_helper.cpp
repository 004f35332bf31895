// A stand-in for the scanning engine's save, run as its own process by the
// mount tests: it opens a database for writing and saves it again and again,
// rewriting every device record in place (its name becomes "gen <n>") and
// appending one device per save, so that a console mounting at the same
// time meets every stage of a save.
//
//   mount_writer_helper PATH SAVES [PAUSE_MS]
//
// Prints "saved=<n> devices=<count>" after the last save; exit 0, or 1 with
// a message when a write fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/records/dynamic_data.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mount_writer_helper PATH SAVES [PAUSE_MS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int saves = std::atoi(argv[2]);
  const int pauseMs = argc > 3 ? std::atoi(argv[3]) : 0;
  size_t devices = 0;
  for (int n = 1; n <= saves; ++n) {
    qv::YDB_DataBaseEngine engine;
    int32_t rc = -30;
    // A console's reads never block the writer, but retry briefly anyway.
    for (int attempt = 0; attempt < 100 && rc < 0; ++attempt) {
      rc = engine.Open(path, true);
      if (rc < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (rc < 0) {
      std::fprintf(stderr, "open for writing failed: %d\n", rc);
      return 1;
    }
    const uint32_t table = qv::kYdbTableDynamicData;
    std::vector<uint64_t> locators;
    for (int32_t segment = 0;; ++segment) {
      const uint8_t* buffer = nullptr;
      uint64_t size = 0;
      int32_t s = segment;
      if (segment > static_cast<int32_t>(engine.Slot(table).segmentNumber)) break;
      if (engine.ReadTable(table, s, &buffer, &size) <= 0) break;
      for (uint64_t at = qv::kYdbDescriptorSize; at + qv::kDynamicDataSize <= size; at += qv::kDynamicDataSize) {
        uint64_t locator;
        std::memcpy(&locator, buffer + at, 8);
        locators.push_back(locator);
      }
      engine.FreeTable(buffer);
    }
    for (uint64_t locator : locators) {
      qv::DynamicDataImage image;
      if (engine.ReadRecord(&image, sizeof image, locator) <= 0) continue;
      qv::DynamicData node(image);
      node.SetName("gen " + std::to_string(n));
      const auto bytes = node.ToBytes();
      rc = engine.UpdateRecord(bytes.data(), bytes.size(), locator);
      if (rc <= 0) {
        std::fprintf(stderr, "rewrite failed: %d\n", rc);
        return 1;
      }
      if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    qv::DynamicData added(1);
    added.recordId = static_cast<uint32_t>(100000 + n);
    added.basic.domainId = 0xFFFF;
    added.SetName("gen " + std::to_string(n));
    auto bytes = added.ToBytes();
    if (engine.InsertRecord(table, bytes.data(), bytes.size()) <= 0) {
      std::fprintf(stderr, "append failed\n");
      return 1;
    }
    devices = locators.size() + 1;
    // The engine ends every cycle by writing its settings block back.
    uint8_t block[qv::kYdbSettingsBlockSize];
    engine.ReadHeaderBlock(block, sizeof block);
    if (engine.WriteHeaderBlock(block, sizeof block) <= 0) {
      std::fprintf(stderr, "settings block write failed\n");
      return 1;
    }
    rc = engine.Close(false);
    if (rc <= 0) {
      std::fprintf(stderr, "save failed: %d\n", rc);
      return 1;
    }
  }
  std::printf("saved=%d devices=%zu\n", saves, devices);
  return 0;
}
