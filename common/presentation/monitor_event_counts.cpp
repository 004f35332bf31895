#include "common/presentation/monitor_event_counts.h"

#include <memory>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/response_object.h"

namespace qv {
namespace {

// Whether the response would answer the monitor's events on the member.
bool ResponseAnswers(const EngineData& model, const ResponseObject* response, const MonitorObject& monitor,
                     const DynamicData& device, const DomainWorkGroup* domain) {
  if (response == nullptr || response->HasOption(kResponsePaused)) return false;
  if (response->HasOption(kResponseApprovedPairsOnly)) {
    const Pairings* pairings = model.PairingChain();
    const bool approved =
        Pairings::Contains(pairings, static_cast<std::int32_t>(device.recordId), false, response->Id(),
                           monitor.Id()) ||
        (domain != nullptr && Pairings::Contains(pairings, domain->id, true, response->Id(), monitor.Id()));
    if (!approved) return false;
  }
  if (response->HasOption(device.IsUser() ? kResponseIgnoreUserEvents : kResponseIgnoreDeviceEvents)) return false;
  return true;
}

}  // namespace

int CountMonitorResponses(const EngineData& model, const MonitorObject* monitor, const DynamicData* device,
                          std::vector<MonitorResponseItem>* out, const DomainWorkGroup* domain) {
  if (monitor == nullptr) return -1;
  if (device == nullptr) return -2;
  if ((device->optionsB & kDdOptionBResponses) == 0) return 0;
  int count = 0;
  const auto take = [&](const std::int16_t* ids, int capacity, bool inherited) {
    for (int i = 0; i < capacity && ids[i] != 0; ++i) {
      if (!ResponseAnswers(model, model.FindResponse(ids[i], false), *monitor, *device, domain)) continue;
      ++count;
      if (out != nullptr) out->push_back({static_cast<std::uint32_t>(static_cast<std::uint16_t>(ids[i])), inherited});
    }
  };
  take(device->responseIds, kResponseIdCapacity, false);
  if (domain != nullptr && (device->flags & kDdInheritResponses) != 0 &&
      (domain->optionsB & kDwgOptionBInheritResponses) != 0) {
    take(domain->responseIds, kDomainIdCapacity, true);
  }
  return count;
}

int SummarizeMonitorEvents(EngineData* model, const MonitorObject* monitor, const DynamicData* device, int* severity,
                           std::vector<const EventObject*>* out, std::string* sentence,
                           const DomainWorkGroup* domain) {
  if (severity != nullptr) *severity = 0;
  if (sentence != nullptr) sentence->clear();
  if (model == nullptr) return -1;
  if (device == nullptr && domain == nullptr) return -2;
  if (monitor == nullptr) return 0;
  const bool domainMode = device == nullptr;
  int counted = 0, repeated = 0, cleared = 0, notifications = 0;
  for (const std::unique_ptr<EventObject>& held : model->Events()) {
    const EventObject& event = *held;
    if (event.HasFlag(kEventFlagDeleted) || event.HasFlag(kEventFlagHandled)) continue;
    if (event.MonitorId() != static_cast<std::uint32_t>(static_cast<std::uint16_t>(monitor->Id()))) continue;
    const std::uint32_t sourceId = event.Source() & kEventSourceIdMask;
    if (domainMode) {
      // Devices only: without a start the model would also look among the users.
      const DynamicData* source =
          model->FirstDevice() != nullptr ? model->FindNode(model->FirstDevice(), sourceId, false) : nullptr;
      if (source == nullptr || static_cast<std::int16_t>(source->basic.domainId) != domain->id) continue;
    } else if (sourceId != device->recordId) {
      continue;
    }
    if (out != nullptr) out->push_back(&event);
    if (event.HasFlag(kEventFlagMailOnly)) {
      ++cleared;
    } else if (event.HasFlag(kEventFlagNotification) || event.Kind() == kEventKindNotification ||
               event.MonitorId() == 0) {
      ++notifications;
    } else {
      ++counted;
      if (event.Occurrences() != 0) ++repeated;
      const int effective = event.EffectiveSeverity(monitor->Image().severity);
      if (severity != nullptr && effective > *severity) *severity = effective;
    }
  }
  if (sentence != nullptr) {
    if (counted > 0) {
      if (counted > 1) {
        *sentence += std::to_string(counted) + " events. ";
      } else if (domainMode) {
        *sentence += "1 event. ";
      }
      if (repeated == 1) {
        *sentence += "The event occurred multiple times. ";
      } else if (repeated > 1) {
        *sentence += std::to_string(repeated) + " events occurred multiple times. ";
      }
      if (domainMode && notifications == 1) {
        *sentence += "Notification event. ";
      } else if (domainMode && notifications > 1) {
        *sentence += std::to_string(notifications) + " notification events. ";
      }
    } else {
      *sentence = "Ok";
    }
    if (cleared == 1) {
      *sentence += ". One event was cleared. ";
    } else if (cleared > 1) {
      *sentence += std::to_string(cleared) + " events were cleared. ";
    }
  }
  return counted;
}

}  // namespace qv
