// qvdiag user-window, user-timeline and user-account: what the console's
// user information window shows of a user, without a window. The console's
// settings object mounts the database on its own mount thread and the
// window's rules (console/information) fill their pages from it; history
// heads are read through the mount thread as the window reads them, and the
// directory through libpernsoll.so beside qvdiag.
//
// user-window prints the first line "result= status= page=TAG", the content
// index, the Overview's labels and tree, the Device usage list, the usage
// graph's file and box caption, and the notifications (CR LF as "|").
// user-timeline prints the timeline's devices, periods and totals, then
// "box= combined= error=0|1 reads=N". user-account prints "result=N", the
// Details rows and "text=".
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/row_tree.h"
#include "console/information/device_details.h"
#include "console/information/device_pages.h"
#include "console/information/user_account.h"
#include "console/information/user_information.h"
#include "console/information/user_overview.h"
#include "console/information/user_pages.h"
#include "console/information/user_timeline.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

using qvdiag::ConsoleFront;

// The user named NAME, loaded as the window loads it; the window's answer
// when it is not a user.
const qv::DynamicData* UserNode(ConsoleFront& front, const std::string& command, const std::string& name) {
  return front.Node(command, name, true);
}

int UserWindow(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const auto [command, restricted, path, name] = qvdiag::TakeInformationWindowArgs(reader);

  ConsoleFront front;
  if (!front.Mount("user-window", path)) return 1;
  qv::EngineData& model = front.Model();
  if (restricted) {
    model.store.engineOptions |= qv::kEngineOptionWriteAccessDeny;
    model.store.restrictionWord |= qv::kRestrictNotesPage;
  }
  const qv::DynamicData* node = UserNode(front, "user-window", name);
  if (node == nullptr) return 1;
  qv::UserInformation window(front.Settings());
  const bool shown = window.Load(node->recordId);
  const qv::InformationIndex index = qv::UserIndex(window.HidesNotes());
  // A page the window lacks (command 3) leaves the first page active.
  const int32_t asked = qv::UserCommandPage(static_cast<int32_t>(command));
  const int32_t page = index.NodeOfTag(asked) != nullptr ? asked : qv::kUserPageOverview;
  qvdiag::FieldLine()
      .Add("result", shown ? 1 : 0)
      .Add("status", shown ? 0 : -1)
      .Add("page", shown ? page : 0)
      .Print();
  for (const qv::InformationIndexNode& entry : index.Nodes()) {
    qvdiag::FieldLine("index").Add("depth", entry.depth).Add("tag", entry.tag).Add("caption", entry.caption).Print();
  }
  if (!shown) return 0;

  const qv::DynamicData& user = window.User();
  const std::vector<qv::UsedDevice>& devices = window.LoadDevices();
  const qv::UserOverview overview = qv::UserOverviewOf(user, model, window.Domain());
  for (const qv::OverviewLabel& label : overview.labels) {
    qvdiag::FieldLine()
        .Add("label", label.name)
        .Add("colour", qvdiag::RgbText(qv::OverviewColourRgb(label.colour)))
        .Add("text", label.text)
        .Print();
  }
  qvdiag::FieldLine().Add("status", overview.statusText).Print();
  qv::RowTree tree;
  qv::UserOverviewFacts facts;
  facts.timelineDevices = static_cast<int>(devices.size());
  facts.folder = qv::DeviceFolderFactsOf(window.Folder());
  qv::FillUserOverviewTree(tree, user, model, facts, qv::DateTime::Now());
  qvdiag::PrintRows(tree, "key");

  qv::RowTree usage;
  qv::FillDeviceUsage(usage, devices);
  const std::vector<qv::TreeRowTree::RowId> roots = usage.Children(qv::TreeRowTree::kNoRow);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    for (const qv::TreeRowTree::RowId row : usage.Children(roots[i])) {
      const qv::TreeRowRecord& r = *usage.Row(row);
      qvdiag::FieldLine("usage")
          .Add("root", i == 0 ? "current" : "used")
          .Add("id", r.id)
          .Add("flags", qvdiag::HexText(r.flags, 4))
          .Add("caption", r.caption)
          .Print();
    }
  }
  const qv::UserGraphSource graph = qv::UserGraphSourceOf(model, user, window.Folder());
  qvdiag::FieldLine().Add("graph", graph.file).Add("box", graph.caption).Print();

  qv::RowTree notifications;
  qv::FillUserNotifications(notifications, user, model);
  for (const qv::TreeRowTree::RowId row : notifications.Children(qv::TreeRowTree::kNoRow)) {
    const qv::TreeRowRecord& r = *notifications.Row(row);
    qvdiag::FieldLine("notification")
        .Add("flags", qvdiag::HexText(r.flags, 4))
        .Add("caption", r.caption)
        .Add("text", qv::TextTools::ReplaceAll(r.secondText, "\r\n", "|"))
        .Print();
  }
  return 0;
}

int UserTimeline(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string fromText, toText;
  const bool haveFrom = reader.TakeOption("--from", fromText);
  const bool haveTo = reader.TakeOption("--to", toText);
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();

  ConsoleFront front;
  if (!front.Mount("user-timeline", path)) return 1;
  const qv::DynamicData* node = UserNode(front, "user-timeline", name);
  if (node == nullptr) return 1;
  qv::UserInformation window(front.Settings());
  if (!window.Load(node->recordId)) return 1;
  qv::EngineData& model = front.Model();
  const qv::EngineDataStore& store = model.store;
  // The window's default: the day a timeline's length before the last save;
  // the end "Now".
  const auto dayOf = [](double value) { return qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(std::floor(value)))); };
  qv::UserTimelineRequest request;
  request.filterStart =
      haveFrom ? qvdiag::ParseDate(fromText, "--from") : dayOf(store.lastScan - 1 - front.Settings().timelineDays);
  if (haveTo) {
    request.filterEnd = qvdiag::ParseDate(toText, "--to");
  } else {
    request.filterEnd.SetNow();
  }
  request.lastScan = qv::TimeTag::FromRaw(store.lastScanTimeTag);

  qv::RowTree tree;
  qv::FillTimelineDevices(tree, window.LoadDevices());
  qv::ClientSetupData& settings = front.Settings();
  const qv::UserTimelineEntries entries = qv::LoadUserTimelineEntries(
      model, window.UserId(), request.filterStart,
      [&settings](uint64_t locator, qv::DynamicDataBasic& head) { return settings.ReadHistoryHead(locator, head); });
  const qv::UserTimelineResult result = qv::BuildUserTimeline(tree, entries, window.User(), request);
  for (const qv::TreeRowTree::RowId device : result.devices) {
    const qv::TreeRowRecord& d = *tree.Row(device);
    qvdiag::FieldLine("device").Add("id", d.id).Add("flags", qvdiag::HexText(d.flags, 4)).Add("caption", d.caption).Print();
    for (const qv::TreeRowTree::RowId row : tree.Children(device)) {
      const qv::TreeRowRecord& r = *tree.Row(row);
      const std::vector<std::string>& texts = *r.strings;
      if (r.flags == qv::kTimelineTotalFlags) {
        qvdiag::FieldLine("total").Add("text", texts[0]).Print();
      } else {
        qvdiag::FieldLine("period").Add("from", texts[1]).Add("to", texts[2]).Add("seconds", r.id).Print();
      }
    }
  }
  qvdiag::FieldLine()
      .Add("box", result.boxCaption)
      .Add("combined", result.combinedText)
      .Add("error", entries.otherUser ? 1 : 0)
      .Add("reads", entries.reads)
      .Print();
  return 0;
}

int UserAccount(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string value;
  if (reader.TakeOption("--uri", value)) ::setenv("QUORVANTIS_LDAP_URI", value.c_str(), 1);
  if (reader.TakeOption("--ca-file", value)) ::setenv("QUORVANTIS_LDAP_CAFILE", value.c_str(), 1);
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();

  ConsoleFront front;
  if (!front.Mount("user-account", path)) return 1;
  const qv::DynamicData* node = UserNode(front, "user-account", name);
  if (node == nullptr) return 1;
  qv::UserInformation window(front.Settings());
  if (!window.Load(node->recordId)) return 1;
  qv::RowTree tree;
  const qv::AccountPage page = qv::FillAccountPage(tree, window.User(), front.Model(), qv::LibraryDirectoryLookup());
  qvdiag::FieldLine().Add("result", page.result).Print();
  qvdiag::PrintRows(tree, "key");
  qvdiag::FieldLine().Add("text", page.text).Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("user-window", "DB NAME [--order 1..4] [--restricted]", UserWindow);
QVDIAG_COMMAND("user-timeline", "DB NAME [--from DATE] [--to DATE]", UserTimeline);
QVDIAG_COMMAND("user-account", "DB NAME [--uri URI] [--ca-file F]", UserAccount);
