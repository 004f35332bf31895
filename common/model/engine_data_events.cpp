#include "common/model/engine_data_events.h"

#include <algorithm>
#include <functional>
#include <cstring>

#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"

namespace qv {
namespace {

constexpr std::size_t kRecordHeadSize = 16;
constexpr std::size_t kEntryHeadSize = 36;
constexpr std::uint32_t kStoredLengthRead36 = 38;
constexpr std::uint32_t kMaxDataCount = 9999;

std::uint32_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

// Whether the event's key matches the wanted key: every word but the time
// equal, and the event not older than the key.
bool KeyMatches(const EventObject& event, const EventKey& wanted) {
  EventKey own = event.Key();
  if (event.Time().Decode().Value() < TimeTag::FromRaw(wanted.time).Decode().Value()) return false;
  own.time = wanted.time;
  return own == wanted;
}

void ApplyQueueTo(EngineData& model, const std::vector<std::unique_ptr<EventObject>>& list) {
  for (const auto& payload : model.EventStateQueue()) {
    EventKey key;
    if (!key.FromBytes(std::span<const std::uint8_t>(payload.data(), kEventKeySize))) continue;
    const std::uint32_t state = ReadWord(payload, kEventKeySize);
    for (const auto& event : list) {
      if (!event || !KeyMatches(*event, key)) continue;
      event->SetFlag(kEventFlagHandled, (state & 1u) != 0);
      break;
    }
  }
}

bool IsOpenNotification(const EventObject* event) {
  return event != nullptr && IsNotificationEvent(*event) && !event->HasFlag(kEventFlagHandled);
}

}  // namespace

bool IsNotificationEvent(const EventObject& event) {
  return event.HasFlag(kEventFlagNotification) || event.Kind() == kEventKindNotification || event.MonitorId() == 0;
}

bool DecodeEventsRecord(std::span<const std::uint8_t> record, std::uint32_t total,
                        const std::function<void(std::unique_ptr<EventObject>)>& onEvent) {
  if (record.size() < kRecordHeadSize || total < kRecordHeadSize) return false;
  // Entries are read only where both the total and the bytes given reach.
  const std::size_t end = std::min<std::size_t>(total, record.size());
  std::size_t offset = kRecordHeadSize;
  while (offset < end) {
    const std::size_t remaining = end - offset;
    if (remaining < kEntryHeadSize) break;
    std::uint32_t length = ReadWord(record, offset);
    if (length == kStoredLengthRead36) length = kEntryHeadSize;
    if (length < kEntryHeadSize || length > remaining) break;

    EventImage image;
    std::memcpy(&image, record.data() + offset + 4, sizeof(image));
    // No writer stores 10,000 values or more: such a count is damage.
    if (image.dataCount > kMaxDataCount) break;
    const std::uint64_t dataBytes = 4ull * image.dataCount;
    if (kEntryHeadSize + dataBytes + image.textLength > length) break;

    auto event = std::make_unique<EventObject>(image);
    if (image.dataCount >= 1) {
      std::vector<std::int32_t> values(image.dataCount);
      std::memcpy(values.data(), record.data() + offset + kEntryHeadSize, dataBytes);
      event->SetData(std::move(values));
    }
    if (image.textLength != 0) {
      const auto* text = reinterpret_cast<const char*>(record.data() + offset + kEntryHeadSize + dataBytes);
      event->SetText(std::string_view(text, image.textLength));
    }
    offset += length;
    onEvent(std::move(event));
  }
  return offset == total;
}

EventsLoad LoadEvents(EngineData& model, std::vector<std::unique_ptr<EventObject>>& list,
                      std::span<const std::uint8_t> record, bool sizeDiffers) {
  model.openEventCount = 0;
  model.notificationCount = 0;
  if (record.size() < kRecordHeadSize) return {kEventsRecordDamaged};
  const std::uint32_t total = ReadWord(record, 12);
  if (total != model.store.eventsRecordSize && !sizeDiffers) return {kEventsSizeDiffers, total};
  if (total < kRecordHeadSize) return {kEventsRecordDamaged};
  const bool whole = DecodeEventsRecord(record, total, [&](std::unique_ptr<EventObject> event) {
    if (MonitorKindName(event->Kind()) == "Unknown") return;
    if (!event->HasFlag(kEventFlagDeleted)) {
      if (event->HasFlag(kEventFlagNotification)) {
        ++model.notificationCount;
      } else {
        ++model.openEventCount;
      }
    }
    list.push_back(std::move(event));
  });
  if (!whole) return {kEventsRecordDamaged};
  ApplyQueueTo(model, list);
  ClearEventStateQueue(model);
  return {static_cast<int>(list.size())};
}

void ApplyEventStateQueue(EngineData& model, bool releaseQueue) {
  ApplyQueueTo(model, model.Events());
  if (releaseQueue) ClearEventStateQueue(model);
}

void ClearEventStateQueue(EngineData& model) {
  model.EventStateQueue().clear();
  model.EventStateQueue().shrink_to_fit();
}

int SetEventState(EngineData& model, EventObject& event, bool handled) {
  if (event.HasFlag(kEventFlagHandled) == handled) return 0;
  event.SetFlag(kEventFlagHandled, handled);
  if ((event.Source() & kEventSourceDomain) == 0) {
    if (DynamicData* node = model.FindNode(nullptr, event.Source() & kEventSourceIdMask, true)) {
      const int count = node->notificationCount + (handled ? -1 : 1);
      if (count >= 0 && count <= 255) node->notificationCount = static_cast<std::uint8_t>(count);
    }
  }
  const auto payload = EventStatePayload(event.Key(), handled);
  return model.AppendCommitRecord(kCommitEventState, payload);
}

EventObject* FindEventByKey(const EngineData& model, const EventKey& key) {
  for (const auto& event : model.Events()) {
    if (event && KeyMatches(*event, key)) return event.get();
  }
  return nullptr;
}

EventObject* FindRangeEvent(const EngineData& model, std::uint32_t monitorId, std::uint32_t address) {
  for (const auto& event : model.Events()) {
    if (!event || event->MonitorId() != monitorId || event->Data().empty()) continue;
    if (static_cast<std::uint32_t>(event->Data().back()) == address) return event.get();
  }
  return nullptr;
}

int ListEventsOfMonitor(const EngineData& model, std::uint32_t monitorId, CountedArray<EventObject*>* list) {
  int count = 0;
  for (const auto& event : model.Events()) {
    if (!event || event->MonitorId() != monitorId) continue;
    ++count;
    if (list != nullptr) list->Append(event.get());
  }
  return count;
}

int ListEventsOfMonitorAndSource(const EngineData& model, std::uint32_t monitorId, std::uint32_t sourceId,
                                 CountedArray<EventObject*>* list) {
  int count = 0;
  for (const auto& event : model.Events()) {
    if (!event || event->MonitorId() != monitorId || event->HasFlag(kEventFlagDeleted) || IsNotificationEvent(*event))
      continue;
    if ((event->Source() & kEventSourceIdMask) != (sourceId & kEventSourceIdMask)) continue;
    ++count;
    if (list != nullptr) list->Append(event.get());
  }
  return count;
}

int CountOpenNotifications(const EngineData& model) {
  int count = 0;
  for (const auto& event : model.Events()) {
    if (IsOpenNotification(event.get())) ++count;
  }
  return count;
}

OpenNotificationCounts CountOpenNotificationsBySource(EngineData& model) {
  OpenNotificationCounts counts;
  for (const auto& event : model.Events()) {
    if (!IsOpenNotification(event.get())) continue;
    ++counts.all;
    if ((event->Source() & kEventSourceDomain) != 0) continue;
    const DynamicData* source = model.FindNode(nullptr, event->Source() & kEventSourceIdMask, true);
    if (source != nullptr && source->IsUser()) ++counts.ofUsers;
  }
  return counts;
}

}  // namespace qv
