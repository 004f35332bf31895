#include "engine/core/engine_model_operations.h"

#include <cstring>
#include <mutex>
#include <random>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/records/monitor_object.h"
#include "engine/core/date_time_carry.h"

namespace qv {
namespace {

constexpr uint8_t kFirstUserKind = 64;
constexpr uint8_t kLastUserKind = 190;

// The process's one generator for the due spread.
int32_t DrawSpreadOffset(uint32_t spread) {
  if (spread == 0) return 0;
  static std::mutex lock;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard<std::mutex> hold(lock);
  std::uniform_int_distribution<int64_t> draw(0, 2 * static_cast<int64_t>(spread) - 1);
  return static_cast<int32_t>(static_cast<int64_t>(spread) - draw(generator));
}

bool HasInfoPattern(const EventObject& event) {
  const auto& data = event.Data();
  return data.size() > 2 && data[0] == 1 && data[1] == 0 && data[2] != 0;
}

}  // namespace

DateTime ScanDueTime(uint32_t intervalHours, uint32_t spreadMinutes, DateTime last, int32_t* offsetMinutes) {
  const int32_t offset = DrawSpreadOffset(spreadMinutes);
  if (offsetMinutes != nullptr) *offsetMinutes = offset;
  const auto civil = last.ToCivil();
  if (!civil) return DateTime(0);
  return DateTime(BuildDateTimeWithCarry(
      static_cast<int16_t>(civil->year), static_cast<int16_t>(civil->month), static_cast<int16_t>(civil->day),
      static_cast<int16_t>(civil->hour + static_cast<int64_t>(intervalHours)),
      static_cast<int16_t>(civil->minute + offset), static_cast<int16_t>(civil->second)));
}

bool IsScanDue(uint32_t intervalHours, uint32_t spreadMinutes, DateTime last, DateTime now, int32_t* offsetMinutes) {
  if (intervalHours == 0) return false;
  return now.Value() > ScanDueTime(intervalHours, spreadMinutes, last, offsetMinutes).Value();
}

int CountOpenEventsOfSource(EngineData& model, uint32_t sourceId, CountedArray<EventObject*>* out) {
  int count = 0;
  for (const auto& event : model.Events()) {
    if (!event || (event->Source() & kEventSourceIdMask) != sourceId) continue;
    if (event->HasFlag(kEventFlagDeleted) || event->HasFlag(kEventFlagNotification)) continue;
    ++count;
    if (out != nullptr) out->Append(event.get());
  }
  return count;
}

bool EventPassesFilter(EngineData& model, const EventObject* event, uint32_t filter, bool acceptHandled) {
  if (event == nullptr) return false;
  if (!acceptHandled && event->HasFlag(kEventFlagHandled)) return false;
  if (!event->HasFlag(kEventFlagNotification) && event->Kind() != kEventKindNotification && event->MonitorId() != 0) {
    return true;
  }
  if ((model.store.engineOptions & kEngineOptionNotifications) == 0 || (filter & kFilterNotifications) == 0 ||
      ((filter & kFilterNoSystemNotifications) != 0 && event->IsSystemNotification())) {
    return false;
  }
  const bool info = HasInfoPattern(*event);
  const uint32_t source = event->Source();
  if (source != 0 && (source & ~kEventSourceIdMask) == 0 && !event->HasFlag(kEventFlagNotSystem) && !info) {
    if (const DynamicData* node = model.FindNode(nullptr, source, true)) {
      if (node->IsUser() && (filter & kFilterUsers) == 0) return false;
      if (!node->IsUser() && (filter & kFilterDevices) == 0) return false;
    }
  }
  const uint8_t kind = event->Kind();
  if ((filter & kFilterUsers) == 0 && kind >= kFirstUserKind && kind <= kLastUserKind && !info) return false;
  if ((filter & kFilterDevices) == 0 && kind < kFirstUserKind && !info) return false;
  if ((filter & kFilterMarked) == 0 && event->HasFlag(kEventFlagNotSystem)) return false;
  if ((filter & kFilterKeepInfo) != 0) return true;
  return !info;
}

int32_t LoadLastEvents(EngineData& model, std::vector<std::unique_ptr<EventObject>>& list,
                       std::span<const uint8_t> record, bool acceptOtherSize) {
  model.openEventCount = 0;
  model.notificationCount = 0;
  if (record.size() < 16) return kEventsRecordDamaged;
  uint32_t size;
  std::memcpy(&size, record.data() + 12, sizeof size);
  if (size != model.store.eventsRecordSize && !acceptOtherSize) return -static_cast<int32_t>(size + 1000);
  const bool whole = DecodeEventsRecord(record, size, [&](std::unique_ptr<EventObject> event) {
    if (event->HasFlag(kEventFlagNotification)) {
      if (event->HasFlag(kEventFlagHandled)) {
        std::array<uint8_t, kEventStateEntrySize> state{};
        const auto key = event->Key().ToBytes();
        std::memcpy(state.data(), key.data(), key.size());
        const uint32_t handled = 1;
        std::memcpy(state.data() + key.size(), &handled, sizeof handled);
        model.EventStateQueue().push_back(state);
      }
      return;
    }
    if (MonitorKindName(event->Kind()) == "Unknown") return;
    if (!event->HasFlag(kEventFlagDeleted)) ++model.openEventCount;
    list.push_back(std::move(event));
  });
  return whole ? static_cast<int32_t>(list.size()) : kEventsRecordDamaged;
}

bool HasMailAddress(const EngineData& model, const DynamicData* node) {
  return node != nullptr && !model.NodeMailAddress(node, false).empty();
}

void StampReminderMails(EngineData& model, bool stamp, DateTime now) {
  if (!stamp) return;
  model.store.remindersSentDay = TimeTag::Pack(now);
}

}  // namespace qv
