// qvdiag summary: the rich-text summary page of a monitor, a response, a device or user,
// or an event, or the page of a monitor's assigned targets, from a database, line by line with its
// formatting; optionally also as an HTML page with the lines escaped.
#include <iostream>
#include <string>
#include <vector>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/presentation/html_engine.h"
#include "common/presentation/monitor_list_pages.h"
#include "common/presentation/rich_text_page.h"
#include "common/presentation/summary_pages.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

namespace {

std::string BackgroundText(const qv::RichBackground& b) {
  switch (b.role) {
    case qv::RichBackgroundRole::kWindow: return "window";
    case qv::RichBackgroundRole::kButtonFace: return "buttonface";
    default: return qv::RichColourHex(b.colour);
  }
}

int ParseId(const std::string& text, const std::string& what) {
  try {
    std::size_t used = 0;
    const int id = std::stoi(text, &used);
    if (used == text.size()) return id;
  } catch (const std::logic_error&) {
  }
  throw qvdiag::UsageError{"bad " + what + ": " + text};
}

int Summary(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string monitorText, responseText, targetsText, htmlFile, nodeName, eventText;
  const bool monitor = reader.TakeOption("--monitor", monitorText);
  const bool response = reader.TakeOption("--response", responseText);
  const bool node = reader.TakeOption("--node", nodeName);
  const bool event = reader.TakeOption("--event", eventText);
  const bool targets = reader.TakeOption("--targets", targetsText);
  const bool html = reader.TakeOption("--html", htmlFile);
  const std::string database = reader.Positional("DB");
  reader.Done();
  if (int(monitor) + int(response) + int(node) + int(event) + int(targets) != 1) {
    throw qvdiag::UsageError{"give one of --monitor ID, --response ID, --node NAME, --event N and --targets MONITOR_ID"};
  }
  const int eventIndex = event ? ParseId(eventText, "event number") : 0;

  qv::EngineData model;
  if (!qvdiag::MountForCommand("summary", database, model)) return 1;
  qv::RichTextPage sink;
  std::string title;
  if (monitor) {
    const auto id = static_cast<std::int16_t>(ParseId(monitorText, "monitor id"));
    const qv::MonitorObject* m = model.FindMonitor(id, false, false, true);
    if (m == nullptr) {
      std::cerr << "qvdiag summary: no monitor " << id << "\n";
      return 1;
    }
    title = m->GetName();
    qv::WriteMonitorSummary(m, sink, &model);
  } else if (node) {
    // The device or user page of the main window's monitor list.
    qv::DynamicData* n = model.FindNodeByName(nullptr, nodeName, qv::kAnyDomainId, true);
    if (n == nullptr) {
      std::cerr << "qvdiag summary: no device or user " << nodeName << "\n";
      return 1;
    }
    title = n->Name();
    qv::TreeRowRecord row;
    row.flags = 32;
    row.record = n;
    row.caption = n->Name();
    qv::WriteMonitorListPage(row, sink, model);
  } else if (event) {
    // The event page: N counts the model's events from 0.
    if (eventIndex < 0 || static_cast<std::size_t>(eventIndex) >= model.Events().size()) {
      std::cerr << "qvdiag summary: no event " << eventIndex << " (" << model.Events().size() << " events)\n";
      return 1;
    }
    title = "Event " + std::to_string(eventIndex);
    qv::TreeRowRecord row;
    row.flags = 128;
    row.record = model.Events()[static_cast<std::size_t>(eventIndex)].get();
    qv::WriteMonitorListPage(row, sink, model);
  } else if (response) {
    const auto id = static_cast<std::int16_t>(ParseId(responseText, "response id"));
    const qv::ResponseObject* r = model.FindResponse(id, true);
    if (r == nullptr) {
      std::cerr << "qvdiag summary: no response " << id << "\n";
      return 1;
    }
    title = r->GetName();
    qv::WriteResponseSummary(r, sink, false, &model);
  } else {
    const auto id = static_cast<std::int16_t>(ParseId(targetsText, "monitor id"));
    const qv::MonitorObject* m = model.FindMonitor(id, false, false, true);
    if (m == nullptr) {
      std::cerr << "qvdiag summary: no monitor " << id << "\n";
      return 1;
    }
    // The monitor's targets: the devices and users that list it, then the
    // domains that do.
    std::vector<std::int32_t> list = {0};
    for (const qv::DynamicData* n = model.NextNode(nullptr); n != nullptr; n = model.NextNode(n)) {
      if (!n->IsDeleted() && n->HasMonitorId(id)) list.push_back(static_cast<std::int32_t>(n->recordId & 0x7FFFFFFF));
    }
    for (const qv::DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
      for (std::int16_t monitorId : d->monitorIds) {
        if (monitorId == 0) break;
        if (monitorId == id) {
          list.push_back(static_cast<std::int32_t>(0x80000000u | static_cast<std::uint16_t>(d->id)));
          break;
        }
      }
    }
    list[0] = static_cast<std::int32_t>(list.size() - 1);
    title = m->GetName();
    qv::WriteAssignedTargets(sink, "Targets of " + m->GetName(), &list, model);
  }
  qvdiag::FieldLine().Add("background", BackgroundText(sink.Background())).Print();
  for (const qv::RichTextLine& line : sink.Lines()) {
    qvdiag::FieldLine()
        .Add("line", line.text)
        .Add("bold", line.style.bold)
        .Add("italic", line.style.italic)
        .Add("underline", line.style.underline)
        .Add("size", line.pointSize)
        .Add("colour", qv::RichColourHex(line.colour))
        .Add("indent", line.firstIndent)
        .Add("bullet", line.bullet)
        .Print();
  }
  if (html) {
    qv::HTMLEngine writer;
    if (writer.Open(htmlFile, qv::TextTools::EscapeHtml(title), true, "") != 1) {
      std::cerr << "qvdiag summary: cannot create " << htmlFile << "\n";
      return 1;
    }
    qv::WriteRichTextPage(writer, sink);
    writer.WriteLine(writer.FooterText(), false);
    const int closed = writer.Close(false);
    qvdiag::FieldLine().Add("html", htmlFile).Add("close", closed).Print();
    if (closed != 1) return 1;
  }
  return 0;
}

}  // namespace

QVDIAG_COMMAND("summary", "DB (--monitor ID | --response ID | --node NAME | --event N | --targets MONITOR_ID) [--html FILE]",
               Summary);
