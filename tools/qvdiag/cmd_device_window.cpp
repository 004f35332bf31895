// qvdiag device-window and device-timeline: what the console's device
// information window shows of a device, without a window: the console's
// settings object mounts the database on its own mount thread and the
// window's rules (console/information) fill their pages from it, history
// heads read through the mount thread as the window reads them.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/row_tree.h"
#include "console/information/date_menu.h"
#include "console/information/device_details.h"
#include "console/information/device_information.h"
#include "console/information/device_overview.h"
#include "console/information/device_pages.h"
#include "console/information/device_timeline.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

using qvdiag::ConsoleFront;
using qvdiag::ParseDate;
using qvdiag::PrintRows;
using qvdiag::RgbText;

int DeviceWindow(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const auto [command, restricted, path, name] = qvdiag::TakeInformationWindowArgs(reader);

  qvdiag::ConsoleFront front;
  if (!front.Mount("device-window", path)) return 1;
  qv::EngineData& model = front.Model();
  if (restricted) {
    // A console the write-access list refuses, with the Notes page
    // restricted.
    model.store.engineOptions |= qv::kEngineOptionWriteAccessDeny;
    model.store.restrictionWord |= qv::kRestrictNotesPage;
  }
  const qv::DynamicData* node = front.Node("device-window", name, true);
  if (node == nullptr) return 1;
  qv::DeviceInformation window(front.Settings());
  const bool shown = window.Load(node->recordId);
  const qv::InformationIndex index = qv::DeviceIndex(window.HidesNotes());
  const qv::InformationIndexNode* page = shown ? index.NodeOfTag(qv::DeviceCommandPage(static_cast<int32_t>(command))) : nullptr;
  qvdiag::FieldLine()
      .Add("result", shown ? 1 : 0)
      .Add("status", shown ? 0 : -1)
      .Add("caption", shown ? window.Device().Name() : std::string("Device information"))
      .Add("page", page != nullptr ? page->caption : std::string())
      .Print();
  for (const qv::InformationIndexNode& entry : index.Nodes()) {
    qvdiag::FieldLine("index").Add("depth", entry.depth).Add("caption", entry.caption).Add("tag", entry.tag).Print();
  }
  if (!shown) return 0;

  const qv::DynamicData& device = window.Device();
  const qv::DeviceMenus menus = window.BuildMenus();
  for (const qv::PopUpEntry& entry : menus.explore) {
    int letters = 0;
    for (const qv::PopUpEntry& share : entry.children) letters += share.separator ? 0 : 1;
    qvdiag::FieldLine().Add("menu", "Explore/" + entry.caption).Add("letters", letters).Print();
  }
  window.AddDetectedUser(device.basic.loggedOnUserId);
  for (const qv::DetectedUser& user : window.DetectedUsers()) qvdiag::FieldLine("user").Add("item", user.caption).Print();

  const auto audit = window.NewestAudit();
  const qv::DeviceOverview overview =
      qv::OverviewOf(device, model, window.Domain(), audit.get(), menus.remoteDesktopShown);
  qvdiag::FieldLine().Add("label", "SysBox").Add("colour", RgbText(0)).Add("text", overview.systemCaption).Print();
  for (const qv::OverviewLabel& label : overview.labels) {
    qvdiag::FieldLine()
        .Add("label", label.name)
        .Add("colour", RgbText(qv::OverviewColourRgb(label.colour)))
        .Add("text", label.text)
        .Print();
  }
  std::string icons;
  for (const qv::OverviewIcon& icon : overview.icons) {
    if (!icon.visible) continue;
    if (!icons.empty()) icons += ",";
    icons += icon.name;
  }
  qvdiag::FieldLine().Add("icons", icons).Print();

  qv::RowTree details;
  qv::FillDeviceDetails(details, device, model,
                        qv::DeviceFolderFactsOf(front.Settings().NodeFolder(&device)), qv::DateTime::Now());
  PrintRows(details, "key");
  return 0;
}

// One show of the timeline, printed; the heads read for it.
uint64_t ShowTimeline(qv::DeviceInformation& window, const qv::TimelineRequest& request) {
  const qv::DynamicData& device = window.Device();
  qv::DeviceHistory& history = window.History();
  const uint64_t before = history.Reads();
  history.Load(&device, device.recordId, request.filterStart, qv::DeviceHistory::kLoadHeads);
  qv::RowTree tree;
  qv::DateMenu dates;
  const qv::TimelineResult result = qv::BuildTimeline(history, device, window.Model(), request, tree, dates);
  qvdiag::FieldLine().Add("box", result.boxCaption).Print();
  PrintRows(tree, "caption");
  for (const qv::DateMenu::Month& month : dates.Months()) {
    for (const qv::DateMenu::Item& item : month.items) {
      qvdiag::FieldLine("date").Add("month", month.caption).Add("item", item.caption).Print();
    }
  }
  const uint64_t reads = history.Reads() - before;
  qvdiag::FieldLine().Add("status", result.statusText).Print();
  qvdiag::FieldLine().Add("reads", reads).Print();
  return reads;
}

int DeviceTimeline(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string fromText, toText, widenText;
  const bool haveFrom = reader.TakeOption("--from", fromText);
  const bool haveTo = reader.TakeOption("--to", toText);
  const bool widen = reader.TakeOption("--widen", widenText);
  const bool differential = reader.TakeFlag("--differential");
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();
  const qv::TimeTag from = haveFrom ? ParseDate(fromText, "--from") : qv::TimeTag();
  const qv::TimeTag to = haveTo ? ParseDate(toText, "--to") : qv::TimeTag();
  const qv::TimeTag wider = widen ? ParseDate(widenText, "--widen") : qv::TimeTag();

  qvdiag::ConsoleFront front;
  if (!front.Mount("device-timeline", path)) return 1;
  const qv::DynamicData* node = front.Node("device-timeline", name, false);
  if (node == nullptr) return 1;
  qv::DeviceInformation window(front.Settings());
  if (!window.Load(node->recordId)) return 1;

  const qv::EngineDataStore& store = front.Model().store;
  const qv::TimeTag firstScan = qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(store.firstScan)));
  // The window's default: the day a timeline's length before the last save.
  const auto dayOf = [](double value) { return qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(std::floor(value)))); };
  qv::TimelineRequest request;
  const qv::TimeTag picked = haveFrom ? from : dayOf(store.lastScan - 1 - front.Settings().timelineDays);
  request.filterStart = qv::TimelineFilterStart(picked, firstScan);
  if (haveTo) request.filterEnd = to;
  request.differential = differential;
  ShowTimeline(window, request);
  if (widen) {
    request.filterStart = qv::TimelineFilterStart(wider, firstScan);
    ShowTimeline(window, request);
  }
  return 0;
}

}  // namespace

QVDIAG_COMMAND("device-window", "DB NAME [--order 1..4] [--restricted]", DeviceWindow);
QVDIAG_COMMAND("device-timeline", "DB NAME [--from DATE] [--to DATE] [--differential] [--widen DATE]", DeviceTimeline);
