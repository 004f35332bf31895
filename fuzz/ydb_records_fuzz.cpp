// A database file made of the input, read the way a console reads one: the
// loader's mount (header, table lookup, every table the model is built
// from, the settings block and the events record), the scan history walk,
// and single records by locator as the console's record reads fetch them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "common/mount/news_list.h"
#include "common/settings/file_connection_control.h"
#include "fuzz/fuzz_scratch.h"

namespace {

// Bounds of the target's own reading, so that one input stays quick: a few
// records of each segment, none larger than this.
constexpr int kRecordsPerSegment = 8;
constexpr uint64_t kLargestRecordRead = 1 << 20;
constexpr int kHistoryPasses = 16;

void ReadHistory(qv::YDB_DataBaseEngine& engine, const qv::EngineData& model) {
  qv::NewsList list;
  list.SetLatestScan(model.store.lastScanTimeTag);
  for (int pass = 0; pass < kHistoryPasses; ++pass) {
    const int32_t rc = qv::LoadHistory(list, engine, model.store.scanHistoryLocator, model.store.scanHistoryWords, 4);
    if (rc == qv::kHistoryError || rc == qv::kHistoryComplete || rc == qv::kHistoryNothingToLoad) break;
  }
}

void ReadRecords(qv::YDB_DataBaseEngine& engine, uint32_t table, uint32_t segment,
                 std::span<const uint8_t> image, std::vector<uint8_t>& buffer) {
  qv::YDB_TableDescriptor d;
  std::copy_n(image.data(), sizeof d, reinterpret_cast<uint8_t*>(&d));
  std::vector<uint64_t> offsets;
  if (d.Compressed()) {
    offsets = qv::YdbCompressedRecordOffsets(image).value_or(std::vector<uint64_t>{});
  } else if (d.recordSize != 0) {
    offsets = qv::YdbFixedRecordOffsets(image, d.recordSize).value_or(std::vector<uint64_t>{});
  } else {
    offsets = {qv::kYdbDescriptorSize};
  }
  if (offsets.size() > kRecordsPerSegment) offsets.resize(kRecordsPerSegment);
  for (const uint64_t at : offsets) {
    const uint64_t locator =
        qv::YDB_RecordLocator::Make(table, segment, at / qv::kYdbRecordAlignment).value;
    uint64_t size = 0;
    if (engine.RecordSize(locator, size) != 1) continue;
    buffer.assign(std::min(size, kLargestRecordRead), 0);
    engine.ReadRecord(buffer.data(), buffer.size(), locator);
  }
}

void ReadTables(qv::YDB_DataBaseEngine& engine) {
  std::vector<uint8_t> buffer;
  const uint32_t tables = std::min(engine.Info()->tableCount, qv::kYdbMaxTables);
  for (uint32_t table = 0; table < tables; ++table) {
    int32_t segment = -1;
    for (;;) {
      const uint8_t* image = nullptr;
      uint64_t size = 0;
      if (engine.ReadTable(table, segment, &image, &size) != 1) break;
      ReadRecords(engine, table, static_cast<uint32_t>(segment), {image, size}, buffer);
      engine.FreeTable(image);
      if (segment <= 0) break;
      --segment;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qv::fuzz::WriteScratchFile("input.ydb", data, size);

  qv::EngineData model;
  qv::FileConnectionControl location;
  location.SetLocation(path, "fuzz-console");
  qv::SetModelLocation(model, location);
  qv::YDB_DataBaseEngine engine;
  qv::MountOptions options;
  options.applyCommits = false;
  std::string log;
  qv::MountOutcome outcome;
  if (qv::MountModel(engine, model, location, options, log, outcome) > 0) ReadHistory(engine, model);

  if (engine.IsOpen() || engine.Open(path, false) == 1) ReadTables(engine);
  engine.Close(true);
  return 0;
}
