#include "tests/support/stored_history.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/model/engine_data.h"
#include "tests/support/stored_device_edit.h"

namespace qv::test {

uint64_t UnreadableLocator(uint64_t near) {
  const YDB_RecordLocator at{near};
  return YDB_RecordLocator::Make(at.Table(), at.Segment(), YDB_RecordLocator::kPositionMask - 1).value;
}

namespace {

// Writes the heads oldest first, each naming the one written before it;
// answers their locators (empty on a failed insert).
template <typename Head>
std::vector<uint64_t> WriteChain(YDB_DataBaseEngine& engine, std::vector<Head> heads, uint32_t owner) {
  std::vector<uint64_t> locators;
  uint64_t previous = 0;
  for (Head& head : heads) {
    head.trackingLocator = previous;
    if constexpr (std::is_same_v<Head, DynamicDataBasic>) {
      if (head.recordId == 0) head.recordId = owner;
    }
    const int64_t at = engine.InsertRecord(kYdbTableTracking, &head, sizeof head);
    if (at <= 0) return {};
    previous = static_cast<uint64_t>(at);
    locators.push_back(previous);
  }
  return locators;
}

// Rewrites the oldest head of a chain to link to `target`.
template <typename Head>
bool Relink(YDB_DataBaseEngine& engine, Head oldest, uint64_t at, uint64_t target) {
  oldest.trackingLocator = target;
  return engine.UpdateRecord(&oldest, sizeof oldest, at) > 0;
}

}  // namespace

Status StoreDeviceHistory(const std::string& database, const std::string& device, const StoredHistory& history) {
  StoredDeviceEdit edit;
  if (Status opened = edit.Open(database, device); !opened.IsOk()) return opened;
  DynamicData* record = &edit.Record();
  YDB_DataBaseEngine& engine = edit.Engine();
  const std::vector<uint64_t> states = WriteChain(engine, history.states, record->recordId);
  const std::vector<uint64_t> identities = WriteChain(engine, history.identities, record->recordId);
  if (states.size() != history.states.size() || identities.size() != history.identities.size()) {
    return Status(StatusCode::kIo, database, "history insert failed");
  }
  if (history.stateLoopTo && *history.stateLoopTo < states.size()) {
    DynamicDataBasic oldest = history.states.front();
    if (oldest.recordId == 0) oldest.recordId = record->recordId;
    if (!Relink(engine, oldest, states.front(), states[*history.stateLoopTo])) {
      return Status(StatusCode::kIo, database, "history update failed");
    }
  }
  if (history.stateDangles && !states.empty()) {
    DynamicDataBasic oldest = history.states.front();
    if (oldest.recordId == 0) oldest.recordId = record->recordId;
    if (!Relink(engine, oldest, states.front(), UnreadableLocator(states.front()))) {
      return Status(StatusCode::kIo, database, "history update failed");
    }
  }
  if (history.identityLoopTo && *history.identityLoopTo < identities.size()) {
    if (!Relink(engine, history.identities.front(), identities.front(), identities[*history.identityLoopTo])) {
      return Status(StatusCode::kIo, database, "history update failed");
    }
  }
  if (history.liveState) {
    // What makes the record the device's stays when the state leaves it 0.
    const DynamicDataBasic own = record->basic;
    record->basic = *history.liveState;
    if (record->basic.recordId == 0) record->basic.recordId = own.recordId;
    if (record->basic.domainId == 0) record->basic.domainId = own.domainId;
    if (record->basic.deviceType == 0) record->basic.deviceType = own.deviceType;
  }
  if (history.liveIdentity) record->plus = *history.liveIdentity;
  record->basic.trackingLocator = states.empty() ? 0 : states.back();
  record->plus.trackingLocator = identities.empty() ? 0 : identities.back();
  record->trackingCount = history.count ? *history.count : static_cast<uint32_t>(states.size() + identities.size());
  return edit.Finish();
}

Status StoreUserHistory(const std::string& database, const std::string& user, std::vector<DynamicDataBasic> heads,
                        const std::vector<uint32_t>& devices) {
  constexpr std::size_t kIdsPerBlock = 14;
  if (devices.size() > kIdsPerBlock) return Status(StatusCode::kTooLarge, database, "too many devices");
  StoredDeviceEdit edit;
  if (Status opened = edit.Open(database, user); !opened.IsOk()) return opened;
  uint64_t previous = 0;
  for (DynamicDataBasic& head : heads) {
    head.userTrackingLocator = previous;
    const int64_t at = edit.Engine().InsertRecord(kYdbTableTracking, &head, sizeof head);
    if (at <= 0) return Status(StatusCode::kIo, database, "history insert failed");
    previous = static_cast<uint64_t>(at);
  }
  DynamicData& record = edit.Record();
  record.basic.userTrackingLocator = previous;
  record.trackingCount = static_cast<uint32_t>(heads.size());
  record.basic.devicesUsed = static_cast<uint16_t>(devices.size());
  std::array<uint8_t, sizeof(DynamicDataPlus)> block{};
  if (!devices.empty()) std::memcpy(block.data() + 8, devices.data(), devices.size() * sizeof(uint32_t));
  std::memcpy(static_cast<void*>(&record.plus), block.data(), block.size());
  return edit.Finish();
}

}  // namespace qv::test
