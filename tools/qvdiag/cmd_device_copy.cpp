// qvdiag device-copy: "Copy table" of the device information window
// without a window: the timeline (table 0) or audit list (1) over the whole
// history, the monitors and responses (2), the Details list (3) or the
// Notifications list (4) of a device, as the HTML page written to FILE or
// as the text the clipboard would take, printed.
#include <filesystem>
#include <iostream>
#include <string>

#include "common/presentation/audit_presentation.h"
#include "common/presentation/html_engine.h"
#include "common/presentation/monitor_rows.h"
#include "console/framework/row_tree.h"
#include "console/information/date_menu.h"
#include "console/information/device_audit_walk.h"
#include "console/information/device_copy.h"
#include "console/information/device_details.h"
#include "console/information/device_information.h"
#include "console/information/device_monitor_choice.h"
#include "console/information/device_timeline.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/copy_page.h"
#include "tools/qvdiag/field_line.h"

namespace {

// The request's list as its page fills it; the timeline and the audits
// from the database's first scan to now, the dates as their filter lines.
void FillList(qvdiag::ConsoleFront& front, const qv::DynamicData& device, qv::RowTree& tree,
              qv::DeviceCopyRequest& request) {
  qv::EngineData& model = front.Model();
  const qv::TimeTag firstScan = qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(model.store.firstScan)));
  request.fromDate = firstScan.DateText();
  request.toDate = qv::DateTime::Now().DateText().value_or("");
  qv::DateMenu dates;
  switch (request.table) {
    case qv::kCopyTrack: {
      qv::DeviceInformation window(front.Settings());
      if (!window.Load(device.recordId)) return;
      qv::TimelineRequest timeline;
      timeline.filterStart = firstScan;
      window.History().Load(&window.Device(), device.recordId, timeline.filterStart, qv::DeviceHistory::kLoadHeads);
      request.legend =
          qv::BuildTimeline(window.History(), window.Device(), model, timeline, tree, dates).boxCaption;
      return;
    }
    case qv::kCopyAudit: {
      qv::AuditPresentation page;
      page.tree = &tree;
      page.model = &model;
      page.audits = &front.Settings();
      qv::SetAuditPageDevice(page, device);
      qv::AuditWalkRequest walk;
      walk.filterStart = firstScan;
      qv::ShowDeviceAudits(page, front.Settings(), device, model.MergeMap(), walk, dates);
      return;
    }
    case qv::kCopyMonitors: {
      std::string status;
      qv::FillTargetMonitorNodes(tree, qv::TreeRowTree::kNoRow, qv::TreeRowTree::kNoRow, model, qv::kTargetRowsMonitors,
                                 status, model.FindDomain(static_cast<int16_t>(device.basic.domainId)), device);
      return;
    }
    case qv::kCopyDetails:
      qv::FillDeviceDetails(tree, device, model, qv::DeviceFolderFactsOf(front.Settings().NodeFolder(&device)),
                            qv::DateTime::Now());
      return;
    default:
      qv::FillDeviceNotifications(tree, model, device);
      return;
  }
}

int DeviceCopy(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string file;
  const int table = qvdiag::TakeCopyTable(reader);
  const bool html = reader.TakeOption("--html", file);
  const bool text = reader.TakeFlag("--text");
  if (html == text) throw qvdiag::UsageError{"give one of --html FILE and --text"};
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();

  qvdiag::ConsoleFront front;
  if (!front.Mount("device-copy", path)) return 1;
  const qv::DynamicData* device = front.Node("device-copy", name, false);
  if (device == nullptr) return 1;
  qv::RowTree tree;
  qv::DeviceCopyRequest request;
  request.table = table;
  request.displayName = device->Name();
  request.tree = &tree;
  request.headers = qv::DeviceCopyHeaders(request.table);
  FillList(front, *device, tree, request);
  if (text) {
    qv::HTMLEngine engine;
    engine.ClipboardMode = true;
    const std::string body = qv::DeviceCopyBody(engine, request);
    qvdiag::PrintTextLines(body);
    qvdiag::FieldLine().Add("bytes", body.size()).Print();
    return 0;
  }
  if (!qvdiag::WriteCopyPage("device-copy", file, qv::DeviceCopyTitle(device->Name()), request)) return 1;
  std::error_code error;
  qvdiag::FieldLine().Add("bytes", static_cast<unsigned long long>(std::filesystem::file_size(file, error))).Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("device-copy", "DB NAME --table 0..4 (--html FILE | --text)", DeviceCopy);
