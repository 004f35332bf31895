#include "common/presentation/monitor_list_pages.h"

#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/presentation/model_event_texts.h"
#include "common/presentation/monitor_event_counts.h"
#include "common/presentation/summary_pages.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "common/base/fixed_text.h"

namespace qv {
namespace {

constexpr std::uint32_t kEventFlagResponsesRan = 1u << 1;

void Line(RichTextSink& edit, std::string_view text, bool bold = false) {
  RichTextStyle style;
  style.bold = bold;
  edit.SetStyle(style);
  edit.AddLine(text);
}

void WriteNodePage(const TreeRowRecord& row, RichTextSink& edit, EngineData& model) {
  const auto* node = static_cast<const DynamicData*>(row.record);
  const DomainWorkGroup* domain =
      node != nullptr ? model.FindDomain(static_cast<std::int16_t>(node->basic.domainId)) : nullptr;
  edit.SetPointSize(12);
  std::string title;
  if (node != nullptr) {
    title = node->Name();
  } else if (row.strings.has_value() && !row.strings->empty()) {
    title = row.strings->front();
  }
  Line(edit, title, true);
  if (row.caption.find(" (*)") != std::string::npos && domain != nullptr) {
    edit.SetPointSize(8);
    Line(edit, "Assigned by '" + domain->Name() + "'");
  }
  edit.SetPointSize(10);
  Line(edit, "");
  if (node != nullptr && node->basic.openEvents != 0) {
    const int events = node->basic.openEvents;
    edit.SetColour(RichColour::Red());
    edit.SetLeftAligned();
    Line(edit, std::to_string(events) + (events == 1 ? " event" : " events") + " on this device\n", true);
    edit.SetColour(RichColour::Black());
  }
  if (node == nullptr) {
    Line(edit, "Ok", true);
  } else {
    Line(edit, "Monitors", true);
    edit.SetFirstIndent(10);
    int number = 0;
    const auto monitorLine = [&](std::int16_t id, bool inherited) {
      const MonitorObject* monitor = model.FindMonitor(id, false, false, true);
      // Every assigned monitor that fits the type, whether the node answers
      // or not: the lists and counts show the same.
      if (monitor == nullptr || !monitor->AppliesToDeviceType(false, node->basic.deviceType)) return;
      const bool events = SummarizeMonitorEvents(&model, monitor, node, nullptr, nullptr, nullptr, nullptr) >= 1;
      edit.SetColour(events ? RichColour::Red() : RichColour::Black());
      Line(edit, std::to_string(++number) + " " + monitor->GetName() + (inherited ? " [Domain assigned]" : ""));
    };
    for (int i = 0; i < kMonitorIdCapacity && node->monitorIds[i] != 0; ++i) monitorLine(node->monitorIds[i], false);
    if (domain != nullptr && (node->flags & kDdInheritMonitors) != 0) {
      for (int i = 0; i < kDomainIdCapacity && domain->monitorIds[i] != 0; ++i) monitorLine(domain->monitorIds[i], true);
    }
    edit.SetColour(RichColour::Black());
  }
  edit.SetFirstIndent(0);
  Line(edit, "");
  if (node != nullptr && (node->optionsB & kDdOptionBResponses) != 0) {
    Line(edit, "Possible responses", true);
    edit.SetFirstIndent(10);
    int number = 0;
    const auto responseLine = [&](std::int16_t id, bool inherited) {
      const ResponseObject* response = model.FindResponse(id, false);
      if (response == nullptr || !ResponseFitsNode(*response, *node)) return;
      Line(edit, std::to_string(++number) + " " + response->GetName() + (inherited ? " [Domain assigned]" : ""));
    };
    for (int i = 0; i < kResponseIdCapacity && node->responseIds[i] != 0; ++i) responseLine(node->responseIds[i], false);
    if (domain != nullptr && (node->flags & kDdInheritResponses) != 0) {
      for (int i = 0; i < kDomainIdCapacity && domain->responseIds[i] != 0; ++i) {
        responseLine(domain->responseIds[i], true);
      }
    }
    if (number == 0) Line(edit, " - none - ");
  }
  edit.SetFirstIndent(0);
  edit.SetColour(RichColour::Black());
  Line(edit, "");
}

void WriteEventPage(const TreeRowRecord& row, RichTextSink& edit, EngineData& model) {
  const auto* event = static_cast<const EventObject*>(row.record);
  if (event == nullptr) return;
  const MonitorObject* monitor =
      model.FindMonitor(static_cast<std::int16_t>(event->MonitorId()), false, false, true);
  if (monitor != nullptr) {
    const DynamicData* node = model.FindNode(nullptr, event->Source() & kEventSourceIdMask, true);
    const std::string name = node != nullptr ? Utf16ToUtf8(node->DisplayName(0)) : std::string();
    std::vector<std::string> lines;
    int result = 0;
    MonitorEventSummaryHtml(model, lines, monitor, event, result, name);
    for (const std::string& line : lines) Line(edit, line, true);
  }
  Line(edit, "");
  if (event->HasFlag(kEventFlagResponsesRan)) Line(edit, "One or more responses were activated");
  Line(edit, "");
}

}  // namespace

int WriteMonitorListOverview(const TreeRowTree& tree, TreeRowTree::RowId rowId, RichTextSink& edit,
                             EngineData& model) {
  const TreeRowRecord* row = tree.Row(rowId);
  if (row == nullptr) return 0;
  return WriteMonitorListPage(*row, edit, model);
}

int WriteMonitorListPage(const TreeRowRecord& rowRecord, RichTextSink& edit, EngineData& model) {
  const TreeRowRecord* row = &rowRecord;
  edit.Clear();
  edit.SetBackground({RichBackgroundRole::kWindow, {}});
  const std::uint16_t kind = row->Kind();
  if ((kind & kTreeRowMonitor) != 0) {
    WriteMonitorSummary(model.FindMonitor(static_cast<std::int16_t>(row->id), false, false, true), edit, &model);
  } else if ((kind & kTreeRowDeviceOrUser) != 0) {
    WriteNodePage(*row, edit, model);
  } else if ((kind & kTreeRowResponse) != 0) {
    WriteResponseSummary(model.FindResponse(static_cast<std::int16_t>(row->id), true), edit,
                         row->imageIndex == 33, &model);
  } else if ((kind & kTreeRowEvent) != 0) {
    WriteEventPage(*row, edit, model);
  } else {
    edit.SetPointSize(12);
    Line(edit, row->caption, true);
  }
  edit.ScrollToTop();
  return 1;
}

}  // namespace qv
