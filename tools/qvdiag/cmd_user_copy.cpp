// qvdiag user-copy: "Copy table" of the user information window without a
// window: the timeline (table 0) from the database's first scan to now, the
// account list (1, the directory through libpernsoll.so beside qvdiag), the
// monitors and responses (2), the Overview list (3) or the notifications
// (4) of a user. Without --html it prints "text=" with the text the
// clipboard would take (its line breaks as "|"); with --html FILE it writes
// the page and prints "html=FILE".
#include <string>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/presentation/html_engine.h"
#include "common/presentation/monitor_rows.h"
#include "console/framework/row_tree.h"
#include "console/information/device_copy.h"
#include "console/information/device_pages.h"
#include "console/information/user_account.h"
#include "console/information/user_information.h"
#include "console/information/user_overview.h"
#include "console/information/user_settings.h"
#include "console/information/user_timeline.h"
#include "console/lists/v_list_view_handler.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/copy_page.h"
#include "tools/qvdiag/field_line.h"

namespace {

// The request's list as its page fills it.
void FillList(qvdiag::ConsoleFront& front, qv::UserInformation& window, qv::RowTree& tree,
              qv::DeviceCopyRequest& request) {
  qv::EngineData& model = front.Model();
  const qv::DynamicData& user = window.User();
  switch (request.table) {
    case qv::kCopyTrack: {
      qv::UserTimelineRequest timeline;
      timeline.filterStart = qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(model.store.firstScan)));
      timeline.filterEnd.SetNow();
      timeline.lastScan = qv::TimeTag::FromRaw(model.store.lastScanTimeTag);
      request.fromDate = timeline.filterStart.DateText();
      request.toDate = qv::DateTime::Now().DateText().value_or("");
      qv::FillTimelineDevices(tree, window.LoadDevices());
      qv::ClientSetupData& settings = front.Settings();
      const qv::UserTimelineEntries entries = qv::LoadUserTimelineEntries(
          model, window.UserId(), timeline.filterStart,
          [&settings](uint64_t locator, qv::DynamicDataBasic& head) { return settings.ReadHistoryHead(locator, head); });
      request.legend = qv::BuildUserTimeline(tree, entries, user, timeline).boxCaption;
      request.text = [&tree](qv::TreeRowTree::RowId row, int column) {
        return qv::VListViewHandler::FocusedCellText(tree.Row(row), column);
      };
      return;
    }
    case qv::kCopyAccount:
      qv::FillAccountPage(tree, user, model, qv::LibraryDirectoryLookup());
      return;
    case qv::kCopyMonitors: {
      std::string status;
      qv::FillTargetMonitorNodes(tree, qv::TreeRowTree::kNoRow, qv::TreeRowTree::kNoRow, model,
                                 qv::UserMonitorRows(false), status, window.Domain(), user);
      return;
    }
    case qv::kCopyDetails: {
      qv::UserOverviewFacts facts;
      facts.timelineDevices = static_cast<int>(window.LoadDevices().size());
      facts.folder = qv::DeviceFolderFactsOf(window.Folder());
      qv::FillUserOverviewTree(tree, user, model, facts, qv::DateTime::Now());
      return;
    }
    default:
      qv::FillUserNotifications(tree, user, model);
      return;
  }
}

int UserCopy(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string file;
  const int table = qvdiag::TakeCopyTable(reader);
  const bool html = reader.TakeOption("--html", file);
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();

  qvdiag::ConsoleFront front;
  if (!front.Mount("user-copy", path)) return 1;
  const qv::DynamicData* node = front.Node("user-copy", name, true);
  if (node == nullptr) return 1;
  qv::UserInformation window(front.Settings());
  if (!window.Load(node->recordId)) return 1;
  qv::RowTree tree;
  qv::DeviceCopyRequest request;
  request.window = qv::CopyWindow::kUser;
  request.table = table;
  request.displayName = window.DisplayName();
  request.tree = &tree;
  request.headers = qv::UserCopyHeaders(request.table);
  FillList(front, window, tree, request);
  if (!html) {
    qv::HTMLEngine engine;
    engine.ClipboardMode = true;
    std::string text = qv::TextTools::ReplaceAll(qv::DeviceCopyBody(engine, request), "\r\n", "|");
    text = qv::TextTools::ReplaceAll(qv::TextTools::ReplaceAll(text, "\r", "|"), "\n", "|");
    qvdiag::FieldLine().Add("text", text).Print();
    return 0;
  }
  // The window's caption is the user's name.
  if (!qvdiag::WriteCopyPage("user-copy", file, qv::UserCopyTitle(window.User().Name()), request)) return 1;
  qvdiag::FieldLine().Add("html", file).Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("user-copy", "DB NAME --table 0..4 [--html FILE]", UserCopy);
