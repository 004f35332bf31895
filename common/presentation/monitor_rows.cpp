#include "common/presentation/monitor_rows.h"

#include <algorithm>
#include <memory>

#include "common/base/fixed_text.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/presentation/event_message.h"
#include "common/presentation/model_event_texts.h"
#include "common/presentation/monitor_event_counts.h"
#include "common/presentation/query_evaluation.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

constexpr std::uint16_t kEventRowFlags = 128;
constexpr std::uint16_t kEventListRowFlags = 129;
constexpr std::uint16_t kNotificationRowFlags = 384;
constexpr std::uint16_t kRanResponseRowFlags = 576;
constexpr std::uint16_t kMonitorRowFlags = 4112;
constexpr std::uint16_t kNoteRowFlags = 2304;

DateTime LastScan(const EngineData& model) { return TimeTag::FromRaw(model.store.lastScanTimeTag).ToDateTime(); }

std::uint32_t SourceId(const EventObject& event) { return event.Source() & kEventSourceIdMask; }

std::uint16_t IdOf(const std::uint32_t id) { return static_cast<std::uint16_t>(id); }

const MonitorObject* MonitorOf(const EngineData& model, const EventObject& event) {
  return model.FindMonitor(static_cast<std::int16_t>(event.MonitorId()), false, false, true);
}

RowId Append(TreeRowTree& tree, RowId parent, const std::string& caption, const std::string& second,
             std::uint16_t flags, int image, const void* record, std::int32_t id = 0) {
  TreeRowRecord row;
  row.caption = caption;
  row.secondText = second;
  row.flags = flags;
  row.imageIndex = static_cast<std::int16_t>(image);
  row.record = record;
  row.id = id;
  return tree.AppendRow(parent, row);
}

// The caption of an event row without a node: the range address of an IP
// range event, else the display name of the user that raised it.
std::string SourceCaption(EngineData& model, const EventObject& event) {
  if (event.Kind() == kMonitorKindIpRange && !event.Data().empty()) {
    return FormatIPv4OrNA(static_cast<std::uint32_t>(event.Data().back()));
  }
  // Users only: without a start the model would look among the devices.
  if (model.FirstUser() != nullptr) {
    if (const DynamicData* user = model.FindNode(model.FirstUser(), SourceId(event), false)) {
      return Utf16ToUtf8(user->DisplayName(0));
    }
  }
  return "Event notice";
}

// "Ok. " or the first occurrence, then the repeats or a timeout.
std::string StatusText(const EventObject& event, bool notification) {
  std::string text = notification ? "Ok. " : "First event " + event.Time().DateTimeText() + ". ";
  if (event.Occurrences() == 255) {
    text += "Occured > 255 times. ";
  } else if (event.Occurrences() > 0) {
    text += "Occured " + std::to_string(event.Occurrences() + 1) + " times. ";
  } else if (event.HasFlag(kEventFlagCondition)) {
    text += "Device timeout. ";
  }
  return text;
}

void AddRanResponses(TreeRowTree& tree, RowId parent, const EngineData& model, const DynamicData* node,
                     const std::vector<MonitorResponseItem>& items, bool withPrefix) {
  for (const MonitorResponseItem& item : items) {
    const ResponseObject* response = model.FindResponse(static_cast<std::int16_t>(item.id), true);
    if (response == nullptr) continue;
    Append(tree, parent, (withPrefix ? "Executed: " : "") + response->GetName(), ResponseKindName(response->Kind()),
           kRanResponseRowFlags, 33, node, response->Id());
  }
}

}  // namespace

int CountTriggeredResponses(EngineData& model, const DynamicData& node, const MonitorObject* monitor,
                            bool ownResponses, bool domainResponses, std::vector<MonitorResponseItem>* out) {
  std::vector<MonitorResponseItem> responses;
  CollectNodeResponses(model, node, ownResponses, responses, domainResponses);
  const DateTime now = LastScan(model);
  const auto domainId = static_cast<std::int16_t>(node.basic.domainId);
  int count = 0;
  for (const std::unique_ptr<EventObject>& held : model.Events()) {
    const EventObject& event = *held;
    if (SourceId(event) != node.recordId) continue;
    if (monitor != nullptr && event.MonitorId() != IdOf(static_cast<std::uint16_t>(monitor->Id()))) continue;
    const MonitorObject* eventMonitor = MonitorOf(model, event);
    if (eventMonitor == nullptr) continue;
    for (const MonitorResponseItem& item : responses) {
      const ResponseObject* response = model.FindResponse(static_cast<std::int16_t>(item.id), false);
      if (EvaluateResponseTrigger(response, eventMonitor, domainId, model.PairingChain(), now, &event) <= 0) continue;
      ++count;
      if (out != nullptr && SystemTools::FindMonitorResponseItem(*out, item.id) < 0) out->push_back(item);
    }
  }
  return count;
}

int AddEventListNode(TreeRowTree& tree, RowId parent, EngineData& model, const MonitorObject* monitor,
                     bool hideResponses, const DynamicData* node, const EventObject* event) {
  if (event == nullptr || monitor == nullptr) return 0;
  const bool notification = event->HasFlag(kEventFlagNotification);
  std::uint16_t flags = kEventListRowFlags;
  int image = 17;
  int count = 0;
  std::string caption;
  std::vector<MonitorResponseItem> ran;
  if (node != nullptr) {
    caption = node->Name();
    count = CountTriggeredResponses(model, *node, monitor, true, true, &ran);
    if (notification) {
      image = 6;
      flags = kNotificationRowFlags;
      count = 0;
    }
  } else {
    caption = SourceCaption(model, *event);
  }
  std::string second = StatusText(*event, notification);
  const int severity = event->EffectiveSeverity(monitor->Image().severity);
  if (severity != 0) second = "Severity: " + std::to_string(severity) + ". " + second;
  if (event->Kind() == kMonitorKindDiskMemory && !event->Text().empty()) caption += " (" + event->Text() + ")";
  if (count > 0) caption += ". " + std::to_string(count) + " responses executed";
  const RowId row = Append(tree, parent, caption, second, flags, image, event);
  if (count > 0 && !hideResponses) AddRanResponses(tree, row, model, node, ran, true);
  return count;
}

int AddMonitorEventNode(TreeRowTree& tree, RowId parent, EngineData& model, const MonitorObject* monitor,
                        bool hideResponses, const DynamicData* node, const EventObject* event) {
  if (event == nullptr || monitor == nullptr) return -1;
  const bool notification = event->HasFlag(kEventFlagNotification);
  std::uint16_t flags = kEventRowFlags;
  int image = 17;
  int count = 0;
  std::string caption;
  std::vector<MonitorResponseItem> ran;
  if (node != nullptr) {
    count = CountTriggeredResponses(model, *node, monitor, true, true, &ran);
    if (notification) {
      image = 6;
      flags = kNotificationRowFlags;
      count = 0;
    } else if (count > 0) {
      image = 16;
    }
  } else {
    caption = SourceCaption(model, *event);
  }
  caption += StatusText(*event, notification);
  if (node != nullptr && !hideResponses) caption = "'" + node->Name() + "': " + caption;
  const RowId row = Append(tree, parent, caption, "", flags, image, event);

  if (std::unique_ptr<EventMessage> message = ComposeEventMessage(model, *event)) {
    message->LineSeparator = "\n";
    const RowId details = Append(tree, row, "Event details", "", 0, 6, nullptr);
    const RowId text = Append(tree, details, message->PlainText(), "", 8, 0, nullptr);
    tree.SetMultiLine(text);
    tree.MakeVisible(text);
  }
  if (node != nullptr && count > 0 && !hideResponses) {
    const RowId executed = Append(tree, row, "Executed responses", std::to_string(ran.size()), 0, 33, nullptr);
    AddRanResponses(tree, executed, model, node, ran, false);
  }
  if (node != nullptr && !notification) tree.MakeVisible(row);
  return count;
}

RowId AddMonitorNode(TreeRowTree& tree, RowId parent, EngineData& model, const DynamicData* node,
                     const DomainWorkGroup* domain, MonitorResponseItem item, bool listResponses, bool showPaused) {
  const MonitorObject* monitor = model.FindMonitor(static_cast<std::int16_t>(item.id), false, false, false);
  if (monitor == nullptr || (node != nullptr && monitor->Kind() == kMonitorKindIpRange)) return TreeRowTree::kNoRow;
  const bool paused = monitor->HasOption(kMonitorPaused);
  if (paused && !showPaused) return TreeRowTree::kNoRow;
  int severity = 0;
  std::vector<const EventObject*> events;
  const int count = std::max(0, SummarizeMonitorEvents(&model, monitor, node, &severity, &events, nullptr,
                                                       node != nullptr ? nullptr : domain));
  std::uint16_t flags = kMonitorRowFlags;
  if (paused) {
    flags += 2;
  } else {
    flags += events.empty() ? 256 : 1025;
  }
  int image = paused ? 16 : 15;
  if (count > 0) {
    image = 17;
  } else if (std::any_of(events.begin(), events.end(), [](const EventObject* e) { return !e->IsInfoNotification(); })) {
    image = 16;
  }
  const RowId row = Append(tree, parent, monitor->GetName(), monitor->KindName(), flags, image, monitor, monitor->Id());
  if (!events.empty()) {
    const RowId group = count > 0 ? Append(tree, row, "Event", "Severity: " + std::to_string(severity), 1, 7, nullptr)
                                  : Append(tree, row, "Notification", "", 1, 40, nullptr);
    for (const EventObject* event : events) {
      AddMonitorEventNode(tree, group, model, monitor, !listResponses, node, event);
    }
  }
  const RowId summary = Append(tree, row, "Monitor summary", item.inherited ? "Domain assigned" : "", 1,
                               item.inherited ? 29 : 59, nullptr);
  // The rows show plain text: the description's markup is read as the
  // other panes read it, and the outside texts in it come back as typed.
  const RowId description = Append(tree, summary, monitor->DescriptionPlain(), "", 8, 0, nullptr);
  tree.SetMultiLine(description);
  std::vector<MonitorResponseItem> responses;
  if (node != nullptr && CountMonitorResponses(model, monitor, node, &responses, domain) > 0) {
    const RowId possible =
        Append(tree, row, std::to_string(responses.size()) + " possible responses", "", 1, 33, nullptr);
    for (const MonitorResponseItem& response : responses) {
      AddResponseNode(tree, possible, model, node, true, response);
    }
  }
  return row;
}

int AddResponseNode(TreeRowTree& tree, RowId parent, EngineData& model, const DynamicData* node, bool listMonitors,
                    MonitorResponseItem item) {
  const ResponseObject* response = model.FindResponse(static_cast<std::int16_t>(item.id), true);
  if (response == nullptr) return -1;
  int count = 0;
  std::vector<const MonitorObject*> monitors;
  if (node != nullptr) {
    const DateTime now = LastScan(model);
    const auto domainId =
        (node->flags & kDdInheritResponses) != 0 ? static_cast<std::int16_t>(node->basic.domainId) : std::int16_t{0};
    for (const std::unique_ptr<EventObject>& held : model.Events()) {
      if (SourceId(*held) != node->recordId) continue;
      const MonitorObject* monitor = MonitorOf(model, *held);
      if (monitor == nullptr) continue;
      if (EvaluateResponseTrigger(response, monitor, domainId, model.PairingChain(), now, held.get()) <= 0) continue;
      ++count;
      if (std::find(monitors.begin(), monitors.end(), monitor) == monitors.end()) monitors.push_back(monitor);
    }
  }
  const bool approvedOnly = response->HasOption(kResponseApprovedPairsOnly);
  std::uint16_t flags = node != nullptr ? 64 : 0;
  int image = approvedOnly ? 128 : 15;
  std::string second = ResponseKindName(response->Kind());
  if (response->HasOption(kResponsePaused)) {
    flags += 2;
    image = 16;
    second += " (Paused)";
  }
  const bool listed = listMonitors && !monitors.empty();
  if (!listed && node != nullptr && count == 0) flags += 2048;
  const RowId row = Append(tree, parent, response->GetName(), second, flags, image, node,
                           node != nullptr ? response->Id() : 0);
  if (listed) {
    for (const MonitorObject* monitor : monitors) {
      Append(tree, row,
             "Executed by: '" + monitor->GetName() + "'" + (node != nullptr ? " on " + node->Name() : ""), "",
             kRanResponseRowFlags, 0, node, response->Id());
    }
  }
  if (node != nullptr && item.inherited) Append(tree, row, "Domain assigned", "", kNoteRowFlags, 6, nullptr);
  if (approvedOnly) {
    Append(tree, row, "This response can only be triggered by events from selected monitors.", "", kNoteRowFlags, 6,
           nullptr);
  }
  return count;
}

int FillDomainMonitorNodes(TreeRowTree& tree, RowId monitorParent, RowId responseParent, EngineData& model,
                           bool showPaused, bool listResponses, bool listMonitors, const DomainWorkGroup& domain) {
  if (listMonitors) {
    for (int i = 0; i < kDomainIdCapacity && domain.monitorIds[i] != 0; ++i) {
      const MonitorObject* monitor = model.FindMonitor(domain.monitorIds[i], false, false, false);
      if (monitor == nullptr) continue;
      const bool paused = monitor->HasOption(kMonitorPaused);
      if (paused && !showPaused) continue;
      Append(tree, monitorParent, monitor->GetName(), monitor->KindName() + (paused ? ". Paused" : ""),
             paused ? 2 : 0, paused ? 16 : 15, monitor, monitor->Id());
    }
  }
  if (listResponses) {
    for (int i = 0; i < kDomainIdCapacity && domain.responseIds[i] != 0; ++i) {
      AddResponseNode(tree, responseParent, model, nullptr, listMonitors,
                      {static_cast<std::uint32_t>(static_cast<std::uint16_t>(domain.responseIds[i])), true});
    }
  }
  for (const RowId parent : {monitorParent, responseParent}) {
    const std::vector<RowId> children = tree.Children(parent);
    if (!children.empty()) tree.MakeVisible(children.front());
  }
  return 0;
}

int FillTargetMonitorNodes(TreeRowTree& tree, RowId monitorParent, RowId responseParent, EngineData& model,
                           unsigned flags, std::string& status, const DomainWorkGroup* domain,
                           const DynamicData& node) {
  status.clear();
  if ((flags & kTargetRowsMonitors) != 0) {
    if ((node.optionsA & kDdOptionMonitors) != 0) {
      std::vector<MonitorResponseItem> items;
      CollectNodeMonitors(model, node, true, items, domain != nullptr && (node.flags & kDdInheritMonitors) != 0);
      int added = 0;
      for (const MonitorResponseItem& item : items) {
        if (AddMonitorNode(tree, monitorParent, model, &node, domain, item, (flags & kTargetRowsRanResponses) != 0,
                           (flags & kTargetRowsPausedMonitors) != 0) != TreeRowTree::kNoRow) {
          ++added;
        }
      }
      status += added > 0 ? std::to_string(added) + " monitors. " : "No monitors. ";
    } else {
      status += "Monitors disabled. ";
    }
  }
  if ((flags & kTargetRowsResponses) != 0) {
    int count = 0;
    if ((node.optionsB & kDdOptionBResponses) != 0) {
      std::vector<MonitorResponseItem> items;
      CollectNodeResponses(model, node, true, items, domain != nullptr && (node.flags & kDdInheritResponses) != 0);
      RowId inheritedGroup = TreeRowTree::kNoRow, ownGroup = TreeRowTree::kNoRow;
      for (const MonitorResponseItem& item : items) {
        RowId& group = item.inherited ? inheritedGroup : ownGroup;
        if (group == TreeRowTree::kNoRow) {
          group = item.inherited ? Append(tree, responseParent, "Domain assigned responses", "", 16, 29, nullptr)
                                 : Append(tree, responseParent,
                                          node.IsUser() ? "User assigned responses" : "Device assigned responses", "",
                                          16, node.ImageIndex(false), nullptr);
        }
        AddResponseNode(tree, group, model, &node, true, item);
      }
      count = static_cast<int>(items.size());
      status += count > 0 ? "Responses: " + std::to_string(count) + ". " : "No responses. ";
    } else {
      status += "Responses disabled. ";
    }
    tree.SetSecondText(responseParent, std::to_string(count));
  }
  return 1;
}

}  // namespace qv
