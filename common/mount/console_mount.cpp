#include "common/mount/console_mount.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/model/commit_applier.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/settings/file_connection_control.h"
#include "common/settings/model_location.h"

namespace qv {

namespace {

// The events record is never read larger than this, whatever the settings
// block or the parse claims.
constexpr uint64_t kMaxEventsRecordBytes = 64ull << 20;

// Reads up to `wanted` bytes of the record; answers the bytes read (0 on a
// failed read). The read never goes past the record as the file holds it.
uint64_t ReadBounded(YDB_DataBaseEngine& engine, uint64_t locator, uint64_t wanted, std::vector<uint8_t>& buffer) {
  uint64_t bound = 0;
  if (engine.RecordSize(locator, bound) <= 0) return 0;
  const uint64_t size = std::min({wanted, bound, kMaxEventsRecordBytes});
  if (size == 0) return 0;
  buffer.assign(size, 0);
  if (engine.ReadRecord(buffer.data(), size, locator) <= 0) return 0;
  return size;
}

}  // namespace

void SetModelLocation(EngineData& model, const FileConnectionControl& location) {
  model.location = ModelLocationFrom(location);
  model.senderName = location.Machine();
}

int32_t RefreshModelEvents(YDB_DataBaseEngine& engine, EngineData& model) {
  model.Events().clear();
  model.openEventCount = 0;
  model.notificationCount = 0;
  const EngineDataStore& s = model.store;
  if (s.eventsLocator == 0 || s.eventsScanTimeTag != s.lastScanTimeTag) return 0;
  std::vector<uint8_t> buffer;
  const uint64_t stated = s.eventsRecordSize;
  uint64_t got = ReadBounded(engine, s.eventsLocator, stated, buffer);
  if (got == 0) return 0;
  EventsLoad answer = LoadEvents(model, model.Events(), std::span<const uint8_t>(buffer.data(), got), got != stated);
  if (answer.code == kEventsSizeDiffers) {
    // The record is larger (or smaller) than the settings block says: read
    // it again with the size it states itself (bounded by what the file
    // holds for the record). Any size qualifies: a large event list must not
    // vanish because its stated size is stale.
    got = ReadBounded(engine, s.eventsLocator, answer.neededSize, buffer);
    if (got == 0) return 0;
    answer = LoadEvents(model, model.Events(), std::span<const uint8_t>(buffer.data(), got), true);
  }
  return answer.code;
}

int32_t MountModel(YDB_DataBaseEngine& engine, EngineData& model, const FileConnectionControl& location,
                   const MountOptions& options, std::string& log, MountOutcome& outcome) {
  outcome = MountOutcome{};
  outcome.result = MountDatabase(model, engine, outcome.slots, log, location.GivenPath());
  if (outcome.result <= 0) return outcome.result;

  if (options.identityLow != 0 || options.identityHigh != 0) {
    uint64_t expected = (uint64_t{options.identityHigh} << 32) | options.identityLow;
    uint64_t actual = 0;
    if (engine.Info()) std::memcpy(&actual, &engine.Info()->databaseIdentity, sizeof actual);
    if (actual != expected) {
      engine.Close(true);
      AppendMountLogLine(log, ". Database identity differs from the expected one");
      outcome.result = kMountFailed;
      return outcome.result;
    }
  }
  // The model's commits name this database, and the pending records made
  // against another are not applied to it.
  const double identity = engine.Header().databaseIdentity;
  static_assert(sizeof identity == sizeof model.databaseIdentity);
  std::memcpy(&model.databaseIdentity, &identity, sizeof identity);
  if (options.applyCommits) {
    // The settings block names the machine that holds the database.
    const std::string& host = location.HostName();
    std::memset(model.store.hostName, 0, sizeof model.store.hostName);
    std::memcpy(model.store.hostName, host.data(), std::min(host.size(), sizeof model.store.hostName - 1));
    outcome.commitResult = ApplyCommitFile(model, true, nullptr);
  }
  outcome.eventsResult = RefreshModelEvents(engine, model);
  return outcome.result;
}

int32_t MountDatabaseFile(const std::string& path, const std::string& machine, EngineData& model,
                          const MountOptions& options, std::string& log, MountOutcome& outcome) {
  FileConnectionControl location;
  location.SetLocation(path, machine);
  SetModelLocation(model, location);
  YDB_DataBaseEngine engine;
  const int32_t result = MountModel(engine, model, location, options, log, outcome);
  engine.Close(true);
  return result;
}

}  // namespace qv
