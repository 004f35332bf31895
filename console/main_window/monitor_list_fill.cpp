#include "console/main_window/monitor_list_fill.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "common/base/counted_array.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/model/monitor_assignment.h"
#include "common/presentation/model_event_texts.h"
#include "common/presentation/event_message.h"
#include "common/presentation/monitor_rows.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "platform/date_time.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

constexpr uint32_t kPaused = 1u << 0;
constexpr uint32_t kStopMarks = (1u << 30) | (1u << 31);
constexpr uint8_t kRangeKind = 192;
constexpr uint32_t kDomainTarget = 1u << 31;

bool IsRange(const MonitorObject& m) { return m.Kind() == kRangeKind; }
bool IsUserMonitor(const MonitorObject& m) { return m.Kind() >= 64 && m.Kind() <= 190; }
bool IsStopped(const MonitorObject& m) { return (m.Options() & (kPaused | kStopMarks)) != 0; }

bool ContainsIgnoringCase(const std::string& text, const std::string& part) {
  return TextTools::ToLowerAscii(text).find(TextTools::ToLowerAscii(part)) != std::string::npos;
}

// A filter text lets a name pass when it is empty or contained in it.
bool Passes(const std::string& filter, const std::string& name) {
  return filter.empty() || ContainsIgnoringCase(name, filter);
}

bool NodePasses(const MonitorListFilter& filter, const DynamicData& node) {
  return Passes(node.IsUser() ? filter.user : filter.device, node.Name());
}

uint64_t Key(uint32_t monitorId, uint32_t second) { return (static_cast<uint64_t>(monitorId) << 32) | second; }

// The model's events indexed once per fill.
class EventIndex {
 public:
  explicit EventIndex(const EngineData& model) {
    for (const auto& held : model.Events()) {
      if (!held) continue;
      const EventObject& e = *held;
      // The first event of a monitor per address (its last data value).
      if (!e.Data().empty()) firstByAddress_.emplace(Key(e.MonitorId(), static_cast<uint32_t>(e.Data().back())), &e);
      // Counted as SummarizeMonitorEvents counts a device's events.
      if (e.HasFlag(kEventFlagDeleted) || e.HasFlag(kEventFlagHandled) || e.HasFlag(kEventFlagMailOnly)) continue;
      if (e.HasFlag(kEventFlagNotification) || e.Kind() == kEventKindNotification || e.MonitorId() == 0) continue;
      ++counted_[Key(e.MonitorId(), e.Source() & kEventSourceIdMask)];
      ++perMonitor_[e.MonitorId()];
    }
  }
  int Counted(const MonitorObject& m, uint32_t sourceId) const {
    const auto it = counted_.find(Key(static_cast<uint16_t>(m.Id()), sourceId));
    return it == counted_.end() ? 0 : it->second;
  }
  // Every counted event of the monitor, whatever its source.
  int CountedAll(const MonitorObject& m) const {
    const auto it = perMonitor_.find(static_cast<uint16_t>(m.Id()));
    return it == perMonitor_.end() ? 0 : it->second;
  }
  // The counts per (monitor, source), for the matrix's cells.
  std::unordered_map<uint64_t, int> TakeCounted() { return std::move(counted_); }
  const EventObject* RangeEvent(const MonitorObject& m, uint32_t address) const {
    const auto it = firstByAddress_.find(Key(static_cast<uint16_t>(m.Id()), address));
    return it == firstByAddress_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<uint64_t, int> counted_;
  std::unordered_map<uint32_t, int> perMonitor_;
  std::unordered_map<uint64_t, const EventObject*> firstByAddress_;
};

struct Targets {
  int direct = 0;
  int domains = 0;
  bool Any() const { return direct + domains != 0; }
};

// What one fill needs again and again: targets per monitor, the events.
class FillContext {
 public:
  FillContext(EngineData& model, const MonitorListFilter& filter)
      : model(model), filter(filter), events(model), allTargets_(CountAllMonitorTargets(model)) {}

  // EngineData::FindMonitor, asked once per id and fill.
  const MonitorObject* Monitor(int16_t id) {
    const auto it = monitors_.find(id);
    if (it != monitors_.end()) return it->second;
    const MonitorObject* m = model.FindMonitor(id, false, false, false);
    monitors_.emplace(id, m);
    return m;
  }

  Targets TargetsOf(const MonitorObject& m) {
    const auto it = targets_.find(m.Id());
    if (it != targets_.end()) return it->second;
    Targets t;
    if (IsRange(m)) {
      t.direct = static_cast<int>(std::min<int64_t>(IPRangeSize(m, true), kRangeListLimit));
    } else if (const auto counted = allTargets_.find(m.Id()); counted != allTargets_.end()) {
      t.direct = counted->second.first;
      t.domains = counted->second.second;
    }
    targets_.emplace(m.Id(), t);
    return t;
  }

  // Whether the monitor filter text lets the monitor pass.
  bool MonitorPasses(const MonitorObject& m) const {
    return filter.monitor.empty() || ContainsIgnoringCase(m.GetName(), filter.monitor) ||
           m.KindName().find(filter.monitor) != std::string::npos;
  }

  // Not stopped, allowed by the mask, assigned, passing the filter.
  bool Shown(const MonitorObject& m) {
    if (IsStopped(m)) return false;
    if (IsRange(m) && (filter.mask & kMonitorMaskRanges) == 0) return false;
    if (IsUserMonitor(m) && (filter.mask & kMonitorMaskUserMonitors) == 0) return false;
    if (!TargetsOf(m).Any()) return false;
    return MonitorPasses(m);
  }

  EngineData& model;
  const MonitorListFilter& filter;
  EventIndex events;

 private:
  std::unordered_map<int16_t, std::pair<int, int>> allTargets_;
  std::unordered_map<int16_t, Targets> targets_;
  std::unordered_map<int16_t, const MonitorObject*> monitors_;
};

TreeRowRecord Row(const std::string& caption, const std::string& second, uint16_t flags, int image,
                  const void* record) {
  TreeRowRecord row;
  row.caption = caption;
  row.secondText = second;
  row.flags = flags;
  row.imageIndex = static_cast<int16_t>(image);
  row.record = record;
  return row;
}

// ---- matrix ----

void AddMatrixRow(TreeRowTree& tree, RowId parent, FillContext& context, MonitorListColumns& columns,
                  MonitorMatrixCells& cells, const EventObject* event, const DynamicData* record,
                  const std::string& caption, int notifications, int errors, const std::vector<int16_t>& monitorIds,
                  const std::function<int32_t(const std::string&)>& textWidth, std::vector<int32_t>& rowColumns) {
  if (monitorIds.empty() && notifications == 0) return;
  TreeRowRecord row;
  row.flags = event != nullptr ? 0x0080 : 0x0020;
  row.imageIndex = static_cast<int16_t>(record != nullptr ? record->ImageIndex(true) : (errors != 0 ? 17 : 15));
  row.record = event != nullptr ? static_cast<const void*>(event) : record;
  row.caption = caption;  // column 0
  // Column 1 the errors (second text), column 2 the notifications (the one
  // extra text); the monitors' cells are computed on demand.
  row.strings = std::vector<std::string>{std::to_string(notifications)};
  rowColumns.clear();
  if (!monitorIds.empty()) {
    if (errors != 0) row.secondText = std::to_string(errors);
    for (const int16_t id : monitorIds) {
      const MonitorObject* m = context.Monitor(id);
      if (m == nullptr || !context.Shown(*m)) continue;
      int32_t column = columns.FindColumnByTag(m->Id());
      if (column < 0) {
        column = columns.Add(m->GetName(), textWidth(m->GetName()) + 12, m->Id());
        cells.SetColumnMonitor(column, m->Id());
      }
      rowColumns.push_back(column);
    }
  }
  const RowId added = tree.AppendRow(parent, row);
  if (rowColumns.empty() || added == TreeRowTree::kNoRow) return;
  if (record != nullptr) {
    cells.AddSourceRow(added, record->recordId, rowColumns);
  } else {
    cells.AddAddressRow(added, event != nullptr, rowColumns.front());  // a range row has its monitor only
  }
}

void FillMatrix(TreeRowTree& tree, FillContext& context, MonitorListColumns& columns, MonitorMatrixCells& cells,
                const std::function<int32_t(const std::string&)>& textWidth) {
  EngineData& model = context.model;
  columns.Add("Device", 200, 0);
  columns.Add("Errors", 50, 0);
  columns.Add("Notifications", 70, 0);
  const RowId error = tree.AppendRow(TreeRowTree::kNoRow, Row("Error", "", 0x1001, 17, nullptr));
  const RowId ok = tree.AppendRow(TreeRowTree::kNoRow, Row("Ok", "", 0x1001, 15, nullptr));

  std::vector<MonitorResponseItem> items;
  std::vector<int16_t> ids;
  std::vector<int32_t> rowColumns;
  // One clock reading for the whole fill: the local time costs a time-zone
  // conversion per reading.
  const DateTime now = DateTime::Now();
  // A user's caption is "domain\\name": the domain names are looked up once
  // per domain id (none when no live domain has the id).
  std::unordered_map<int16_t, std::optional<std::string>> domainNames;
  const auto userCaption = [&](const DynamicData& user) {
    const auto domainId = static_cast<int16_t>(user.basic.domainId);
    auto found = domainNames.find(domainId);
    if (found == domainNames.end()) {
      const DomainWorkGroup* domain = model.FindDomain(domainId);
      found = domainNames.emplace(domainId, domain != nullptr ? std::optional(domain->Name()) : std::nullopt).first;
    }
    return found->second ? *found->second + "\\" + user.Name() : user.Name();
  };
  for (const DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    if (!NodePasses(context.filter, *node) || node->IsObsoleteAt(now)) continue;
    CollectNodeMonitors(model, *node, true, items, true);
    ids.clear();
    for (const MonitorResponseItem& item : items) ids.push_back(item.id);
    const int events = node->basic.openEvents;
    const std::string caption = node->IsUser() ? userCaption(*node) : node->Name();
    AddMatrixRow(tree, events != 0 ? error : ok, context, columns, cells, nullptr, node, caption,
                 node->notificationCount, events, ids, textWidth, rowColumns);
  }

  if ((context.filter.mask & kMonitorMaskRanges) != 0) {
    for (const MonitorObject* m = model.FirstMonitor(); m != nullptr; m = m->Next()) {
      if (!IsRange(*m) || IsStopped(*m)) continue;
      const std::vector<int16_t> only{m->Id()};
      for (const RangeAddress& a : RangeAddresses(m->Image().ports)) {
        const EventObject* event = context.events.RangeEvent(*m, a.address);
        const std::string text = FormatIPv4(a.address, "N/A");
        if (!Passes(context.filter.device, text) || a.excluded) continue;
        AddMatrixRow(tree, event != nullptr ? error : ok, context, columns, cells, event, nullptr, text, 0,
                     event != nullptr ? 1 : 0, only, textWidth, rowColumns);
      }
    }
  }
  for (const RowId head : {ok, error}) {
    const std::string caption = tree.Row(head)->caption;
    tree.SetCaption(head, caption + ". " + std::to_string(tree.Children(head).size()) + " devices and users");
  }
  tree.FullExpand(error);
  cells.SetCounts(context.events.TakeCounted());
}

// ---- list ----

// The "Devices" or "Users" row of a monitor, made once.
class GroupRow {
 public:
  GroupRow(TreeRowTree& tree, RowId monitorRow, const MonitorObject& m) : tree_(tree), parent_(monitorRow), m_(m) {}
  RowId Get() {
    if (row_ == TreeRowTree::kNoRow) {
      row_ = tree_.AppendRow(parent_, Row(Caption(), "", 0x0010, IsUserMonitor(m_) ? 115 : 59, &m_));
      tree_.MakeVisible(row_);
    }
    return row_;
  }
  void Count() {
    if (row_ != TreeRowTree::kNoRow) {
      tree_.SetCaption(row_, Caption() + " (" + std::to_string(tree_.Children(row_).size()) + ")");
    }
  }

 private:
  std::string Caption() const { return IsUserMonitor(m_) ? "Users" : "Devices"; }
  TreeRowTree& tree_;
  RowId parent_;
  const MonitorObject& m_;
  RowId row_ = TreeRowTree::kNoRow;
};

// A target's row under its group: caption, online state and its events.
void AddTargetRow(TreeRowTree& tree, RowId group, const EngineData& model, const MonitorObject& m,
                  const DynamicData& node, const std::string& caption, int offlineImage) {
  const bool online = node.IsOnline();
  TreeRowRecord row = Row(caption, "", static_cast<uint16_t>(0x0020 | (online ? 0 : 0x0002)),
                          online ? 15 : offlineImage, &node);
  if (node.basic.openEvents != 0 &&
      ListEventsOfMonitorAndSource(model, static_cast<uint16_t>(m.Id()), node.recordId, nullptr) > 0) {
    row.flags |= 0x0400;
    row.secondText = "Event occured";
    row.imageIndex = 17;
  } else {
    row.secondText = online ? "Ok" : "Offline";
  }
  tree.AppendRow(group, row);
}

void FillList(TreeRowTree& tree, FillContext& context, MonitorListFill& fill, int32_t treeWidth) {
  EngineData& model = context.model;
  const MonitorListFilter& filter = context.filter;
  const int32_t first = treeWidth > 400 ? treeWidth - 400 : 200;
  fill.columns.Add("Monitor", first, 0);
  fill.columns.Add("Information", treeWidth - first >= 1 ? treeWidth - first : 200, 0);
  const bool devices = (filter.mask & kMonitorMaskDevices) != 0;
  const bool domains = (filter.mask & kMonitorMaskDomains) != 0;

  int triggered = 0;
  bool eventsPartRan = false;
  for (const MonitorObject* m = model.FirstMonitor(); m != nullptr; m = m->Next()) {
    if (!context.Shown(*m)) continue;
    ++fill.activeMonitors;
    const Targets targets = context.TargetsOf(*m);
    RowId monitorRow = TreeRowTree::kNoRow;
    const auto makeMonitorRow = [&](int image) {
      if (monitorRow != TreeRowTree::kNoRow) return;
      const int counted = context.events.CountedAll(*m);
      const std::string sentence =
          counted == 0 ? "Ok" : counted == 1 ? "1 event. " : std::to_string(counted) + " events. ";
      monitorRow = tree.AppendRow(TreeRowTree::kNoRow,
                                  Row(m->GetName() + " (" + m->KindName() + ")", sentence, 0x1010, image, m));
    };

    // Targets.
    if ((IsRange(*m) || devices || domains) &&
        ((devices && targets.direct > 0) || (domains && targets.domains > 0))) {
      makeMonitorRow(32);
      if (IsRange(*m)) {
        const std::vector<RangeAddress> addresses = RangeAddresses(m->Image().ports);
        int found = 0;
        for (const RangeAddress& a : addresses) found += context.events.RangeEvent(*m, a.address) != nullptr ? 1 : 0;
        TreeRowRecord range = Row("Range", "", 0x0010, 39, m);
        if (found > 0) {
          range.imageIndex = 7;
          range.flags |= 0x0401;
          range.secondText = found == 1 ? "One event" : std::to_string(found) + " Events";
        }
        const RowId rangeRow = tree.AppendRow(monitorRow, range);
        for (const RangeAddress& a : addresses) {
          const std::string text = FormatIPv4(a.address, "N/A");
          if (!Passes(filter.device, text)) continue;
          const EventObject* event = context.events.RangeEvent(*m, a.address);
          if (event != nullptr) {
            AddEventListNode(tree, rangeRow, model, m, false, nullptr, event);
          } else if (a.excluded) {
            tree.AppendRow(rangeRow, Row(text, "", 0x0802, 16, m));
          } else {
            tree.AppendRow(rangeRow, Row(text, "", 0, 15, m));
          }
        }
        if (found > 0) tree.FullExpand(monitorRow);
      } else {
        CountedArray<uint32_t> ids;
        ListMonitorTargets(model, m->Id(), devices, &ids, domains);
        GroupRow group(tree, monitorRow, *m);
        for (uint32_t i = 0; i < ids.Count(); ++i) {
          const uint32_t target = ids[i];
          if ((target & kDomainTarget) != 0) {
            const auto domainId = static_cast<int16_t>(target & 0xFFFF);
            if (model.FindDomain(domainId) == nullptr) continue;
            CountedArray<DynamicData*> members;
            model.SelectNodes(&members, static_cast<uint16_t>(domainId), IsUserMonitor(*m) ? 0x4001u : 0x40FEu);
            if (members.Count() == 0) continue;
            const RowId groupRow = group.Get();
            for (uint32_t k = 0; k < members.Count(); ++k) {
              const DynamicData& member = *members[k];
              if (!NodePasses(filter, member)) continue;
              AddTargetRow(tree, groupRow, model, *m, member, member.Name() + " (*)", 19);
            }
            group.Count();
          } else {
            const DynamicData* node = model.FindNode(nullptr, target, true);
            if (node == nullptr || !NodePasses(filter, *node)) continue;
            AddTargetRow(tree, group.Get(), model, *m, *node, node->Name(), 135);
            group.Count();
          }
        }
      }
    }

    // Events.
    if (!IsRange(*m) && (filter.mask & kMonitorMaskEvents) != 0) {
      eventsPartRan = true;
      makeMonitorRow(m->ImageIndex());
      RowId eventsRow = TreeRowTree::kNoRow;
      CountedArray<EventObject*> events;
      ListEventsOfMonitor(model, static_cast<uint16_t>(m->Id()), &events);
      for (uint32_t i = 0; i < events.Count(); ++i) {
        const EventObject& event = *events[i];
        if (event.HasFlag(kEventFlagNotificationKind)) continue;
        const DynamicData* source = model.FindNode(nullptr, event.Source() & kEventSourceIdMask, true);
        if (source == nullptr || !NodePasses(filter, *source)) continue;
        if (eventsRow == TreeRowTree::kNoRow) eventsRow = tree.AppendRow(monitorRow, Row("Events", "", 0x0401, 7, m));
        triggered += AddEventListNode(tree, eventsRow, model, m, false, source, &event);
      }
      if (eventsRow != TreeRowTree::kNoRow) {
        const auto children = tree.Children(eventsRow);
        tree.SetCaption(eventsRow, "Events (" + std::to_string(children.size()) + ")");
        if (!children.empty()) tree.MakeVisible(children.front());
      }
    }
  }

  fill.status = "Active monitors: " + std::to_string(fill.activeMonitors);
  // The open events, as the navigation tab, the dashboard and the
  // information page count them: neither deleted ones nor notifications.
  if (model.openEventCount != 0) fill.status += ". " + std::to_string(model.openEventCount) + " events";
  if (eventsPartRan) fill.status += ", with " + std::to_string(triggered) + " responses triggered";
  const int notifications = CountOpenNotificationsBySource(model).all;
  if (notifications != 0) fill.status += ". " + std::to_string(notifications) + " notifications";
  tree.SortByHeader();

  if (tree.Children(TreeRowTree::kNoRow).empty()) {
    const RowId information = tree.AppendRow(TreeRowTree::kNoRow, Row("Information", "", 0x0001, 6, nullptr));
    tree.AppendRow(information, Row("Here, Quorvantis Server Monitoring will show monitors", "", 0, 0, nullptr));
    const RowId tips = tree.AppendRow(TreeRowTree::kNoRow, Row("Tips", "", 0x0001, 24, nullptr));
    tree.AppendRow(tips, Row("To create a monitor, press F2 to launch the 'Monitor Wizard'", "", 0, 0, nullptr));
    tree.AppendRow(tips, Row("Create responses in order for Quorvantis to react automatically upon events. Press F3 "
                             "to launch the 'Response Wizard'",
                             "", 0, 0, nullptr));
    tree.AppendRow(tips, Row("All events are recorded to a CSV formatted event file. Press F8 to open the event "
                             "file quickly.",
                             "", 0, 0, nullptr));
    tree.FullExpand(information);
    tree.FullExpand(tips);
  }
}

// The navigation page's summary: the events and the open notifications.
void FillSummary(TreeRowTree& summary, EngineData& model) {
  summary.HoldUpdates(true);
  summary.Clear();
  const auto addEvents = [&](RowId parent, bool notifications) {
    for (const auto& held : model.Events()) {
      if (!held || held->HasFlag(kEventFlagHandled)) continue;
      const bool notification = IsNotificationEvent(*held);
      if (notification != notifications) continue;
      if (!notifications && held->HasFlag(kEventFlagDeleted)) continue;
      const auto message = ComposeEventMessage(model, *held);
      if (!message) continue;
      const DynamicData* source = model.FindNode(nullptr, held->Source() & kEventSourceIdMask, true);
      // The row keeps its event, so a click can find the event's row in the
      // monitor list (by source id and monitor).
      TreeRowRecord row = Row(message->Headline(), message->PlainText(), 0, message->ImageIndex, held.get());
      row.id = source != nullptr ? static_cast<int32_t>(source->recordId) : 0;
      summary.AppendRow(parent, row);
    }
  };
  const std::uint32_t events = model.openEventCount;
  const int notifications = CountOpenNotificationsBySource(model).all;
  if (events != 0) {
    const RowId row =
        summary.AppendRow(TreeRowTree::kNoRow, Row(std::to_string(events) + " events  (ctrl+4)", "", 0x8401, 7, nullptr));
    addEvents(row, false);
  }
  if (notifications != 0) {
    const RowId row = summary.AppendRow(
        TreeRowTree::kNoRow, Row(std::to_string(notifications) + " notifications  (ctrl+n)", "", 0x8201, 40, nullptr));
    addEvents(row, true);
  }
  if (events != 0 || notifications != 0) {
    for (const RowId row : summary.Children(TreeRowTree::kNoRow)) summary.FullExpand(row);
  }
  summary.HoldUpdates(false);
}

}  // namespace

void MonitorListColumns::Clear() {
  columns_.clear();
  byTag_.clear();
}

int32_t MonitorListColumns::Add(const std::string& caption, int32_t width, int32_t tag) {
  columns_.push_back({caption, width, tag});
  const auto index = static_cast<int32_t>(columns_.size() - 1);
  if (tag != 0) byTag_.emplace(tag, index);
  return index;
}

int32_t MonitorListColumns::FindColumnByTag(int32_t tag) const {
  const auto it = byTag_.find(tag);
  return it == byTag_.end() ? -1 : it->second;
}

}  // namespace qv

namespace qv {

MonitorListFill FillMonitorList(TreeRowTree& tree, TreeRowTree& summary, EngineData& model,
                                const MonitorListFilter& filter, bool matrix, int32_t treeWidth,
                                const std::function<int32_t(const std::string&)>& textWidth) {
  MonitorListFill fill;
  tree.HoldUpdates(true);
  tree.Clear();
  FillSummary(summary, model);
  FillContext context(model, filter);
  if (matrix) {
    FillMatrix(tree, context, fill.columns, fill.cells, textWidth);
  } else {
    FillList(tree, context, fill, treeWidth);
  }
  tree.HoldUpdates(false);
  return fill;
}

}  // namespace qv
