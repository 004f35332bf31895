#include "console/information/device_monitor_choice.h"

#include <algorithm>
#include <string>

#include "common/model/commit_id_delta.h"
#include "common/model/id_list_commits.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/model/pairing_edit.h"
#include "common/presentation/event_message.h"
#include "common/presentation/model_event_texts.h"
#include "common/presentation/query_evaluation.h"
#include "common/records/event_object.h"
#include "common/records/pairings.h"
#include "console/framework/client_setup_data.h"

namespace qv {

namespace {

constexpr uint32_t kEventNotificationFlag = 1u << 3;
constexpr uint8_t kNotificationKind = 191;
constexpr uint32_t kSourceDomainBit = 1u << 31;

void AppendChosen(std::vector<MonitorResponseItem>& items, const std::vector<uint16_t>& chosen) {
  for (const uint16_t id : chosen) {
    const bool listed = std::any_of(items.begin(), items.end(), [id](const MonitorResponseItem& item) { return item.id == id; });
    if (!listed) items.push_back({id, false});
  }
}

}  // namespace

MonitorButtons MonitorButtonsOf(const DynamicData& device) {
  return {(device.optionsA & kDdOptionMonitors) != 0, (device.optionsB & kDdOptionBResponses) != 0};
}

NodeEditResult EditMonitors(NodeCommits& commits, bool responses, const SelectionChooser& chooser) {
  DynamicData& copy = commits.Copy();
  if (commits.Settings().IsChangeDenied() || copy.recordId == 0 || !chooser) return NodeEditResult::kNothing;
  const bool takesDomain = (copy.flags & (responses ? kDdInheritResponses : kDdInheritMonitors)) != 0;
  SelectionRequest request;
  // A user chooses among the user monitor kinds, a device among the device ones.
  request.mode = (responses ? kSelectResponses : kSelectMonitors) | (copy.IsUser() ? kSelectUserKinds : kSelectDeviceKinds) |
                 (takesDomain ? kSelectDomainItems : 0u);
  request.capacity = responses ? kResponseIdCapacity : kMonitorIdCapacity;
  const SendCheck check = commits.Check();
  const std::optional<SelectionAnswer> answer = chooser(request);
  if (!answer) return NodeEditResult::kNothing;
  if (commits.Refused(check)) return NodeEditResult::kFailed;

  EngineData& model = commits.Model();
  std::vector<uint16_t> pairs;
  std::vector<MonitorResponseItem> monitorItems;
  std::vector<MonitorResponseItem> responseItems;
  if (!responses) {
    Pairings::CollectPairs(model.PairingChain(), static_cast<int32_t>(copy.recordId), false, pairs);
    CollectNodeResponses(model, copy, true, responseItems, true);
    if (takesDomain) CollectNodeMonitors(model, copy, false, monitorItems, true);
    AppendChosen(monitorItems, answer->ids);
  } else {
    pairs = answer->pairs;
    CollectNodeMonitors(model, copy, true, monitorItems, true);
    if (takesDomain) CollectNodeResponses(model, copy, false, responseItems, true);
    AppendChosen(responseItems, answer->ids);
  }
  std::vector<uint16_t> pairList;
  pairList.push_back(static_cast<uint16_t>(pairs.size() / 2));
  pairList.insert(pairList.end(), pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(pairs.size() / 2 * 2));

  // The lists first, without touching the pairings: they change only once
  // the lists were written.
  const DynamicData before(copy);
  ApplyMonitorResponseSelection(false, static_cast<int32_t>(copy.recordId), nullptr, responseItems, monitorItems,
                                pairList.data(), copy.responseIds, copy.monitorIds);
  if (commits.CommitMonitorLists() <= 0) {
    std::copy(std::begin(before.monitorIds), std::end(before.monitorIds), std::begin(copy.monitorIds));
    std::copy(std::begin(before.responseIds), std::end(before.responseIds), std::begin(copy.responseIds));
    return NodeEditResult::kFailed;
  }
  // The pairings now, on a copy of the model's table (made when the
  // database has none yet): the model takes them only once they were
  // written. The lists this writes go to a scratch record, since the copy
  // holds the model's lists after the commit (ids another console added
  // stay there, and a later choice must not send them as removed).
  PairingEdit pairings(model);
  DynamicData scratch(copy);
  const int changed = ApplyMonitorResponseSelection(false, static_cast<int32_t>(copy.recordId), pairings.Chain(),
                                                    responseItems, monitorItems, pairList.data(), scratch.responseIds,
                                                    scratch.monitorIds);
  if (changed > 0) pairings.ClearStale();
  // The pairings added and removed, not the blocks whole: a pairing
  // another console made meanwhile stays.
  const int sent = pairings.Commit();
  if (sent < 0) {
    // The lists are stored, the pairings are not: never "committed".
    commits.ReportFailure(sent);
    return NodeEditResult::kFailed;
  }
  pairings.Adopt();
  return NodeEditResult::kCommitted;
}

std::vector<const EventObject*> DeviceNotifications(const EngineData& model, uint32_t deviceId) {
  std::vector<const EventObject*> found;
  for (const std::unique_ptr<EventObject>& event : model.Events()) {
    const bool notification = event->HasFlag(kEventNotificationFlag) || event->Kind() == kNotificationKind ||
                              event->MonitorId() == 0;
    if (notification && (event->Source() & kSourceDomainBit) == 0 && event->Source() == deviceId) {
      found.push_back(event.get());
    }
  }
  return found;
}

std::size_t FillDeviceNotifications(TreeRowTree& tree, EngineData& model, const DynamicData& device) {
  const std::vector<const EventObject*> events = DeviceNotifications(model, device.recordId);
  for (const EventObject* event : events) {
    const std::unique_ptr<EventMessage> message = ComposeEventMessage(model, *event);
    if (message) message->LineSeparator = "\r\n";
    TreeRowRecord row;
    row.caption = message && !message->MonitorName.empty() ? message->MonitorName : device.Name();
    row.secondText = message ? message->PlainText() : std::string();
    row.flags = message ? static_cast<uint16_t>(message->ListNodeFlags()) : 0;
    row.imageIndex = message ? static_cast<int16_t>(message->ImageIndex) : 0;
    row.record = event;
    tree.AppendRow(TreeRowTree::kNoRow, row);
  }
  return events.size();
}

std::string NotificationsStatus(std::size_t count) {
  return count == 0 ? std::string("No notifications") : std::to_string(count) + " notifications";
}

}  // namespace qv
