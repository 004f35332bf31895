#include "console/information/device_copy.h"

#include "common/base/text_tools.h"
#include "common/presentation/html_engine.h"

namespace qv {

namespace {

constexpr const char* kDeviceTitles[] = {"Track", "Audit", "Monitors and responses", "Information", "Notifications"};
constexpr const char* kUserTitles[] = {"Track", "Account information", "Monitors and responses", "Information",
                                       "Notifications"};

}  // namespace

DeviceCopyChoice DeviceCopyChoiceOfTag(int tag, bool detailsActive) {
  DeviceCopyChoice choice;
  choice.clipboard = tag >= 100;
  choice.table = choice.clipboard ? tag - 100 : tag;
  if (detailsActive) choice.table = kCopyDetails;
  return choice;
}

std::vector<std::string> DeviceCopyHeaders(int table) {
  switch (table) {
    case kCopyTrack:
      return {"Entry", "Value"};
    case kCopyAudit:
      return {"Item", "Value"};
    case kCopyMonitors:
      return {"Monitor", "State"};
    case kCopyNotifications:
      return {"Source", "Message"};
    default:
      return {"Key", "Value"};
  }
}

std::vector<std::string> UserCopyHeaders(int table) {
  switch (table) {
    case kCopyTrack:
      return {"Device", "From", "To"};
    case kCopyMonitors:
      return {"Name", "Note"};
    case kCopyNotifications:
      return {"Source", "Notification"};
    default:
      return {"Key", "Value"};
  }
}

std::string DeviceCopyTitle(const std::string& caption) { return "Device Information - " + caption; }
std::string UserCopyTitle(const std::string& caption) { return "User Information - " + caption; }

std::string DeviceCopyBody(const HTMLEngine& html, const DeviceCopyRequest& request) {
  const bool clipboard = html.ClipboardMode;
  const auto text = [clipboard](const std::string& plain) { return clipboard ? plain : TextTools::EscapeHtml(plain); };
  const std::string lineBreak = clipboard ? "\r" : "<br />";
  const int table = request.table >= kCopyTrack && request.table <= kCopyNotifications ? request.table : kCopyDetails;
  const bool user = request.window == CopyWindow::kUser;
  const char* const* titles = user ? kUserTitles : kDeviceTitles;

  std::string body = html.DivText(text(request.displayName),
                                  "text-align: left; padding-left: 10px; font-size: 20px; border-bottom: solid 2px "
                                  "black; color: blue; font-weight: bold;",
                                  "", "") +
                     lineBreak;
  body += html.DivText(titles[table], "text-align: left; font-size: 18px;", "", "") + lineBreak;

  std::string filters;
  if (table == kCopyTrack && user) {
    filters = html.SpanText(lineBreak + "Show (from -> to): ", "font-weight: bold;", "", "") +
              html.SpanText(text(request.fromDate), "", "", "") + " to " + html.SpanText(text(request.toDate), "", "", "") +
              lineBreak;
  } else if (table == kCopyTrack) {
    filters = lineBreak + html.SpanText("Show (from -> to): ", "font-weight: bold;", "", "") +
              html.SpanText(text(request.fromDate), "", "", "") + " to " + html.SpanText(text(request.toDate), "", "", "") +
              lineBreak;
    if (request.differential) filters += html.SpanText("Differential mode", "color: blue;", "", "") + lineBreak;
    filters += lineBreak;
  } else if (table == kCopyAudit) {
    filters = lineBreak + html.SpanText("Show since: ", "font-weight: bold;", "", "") +
              html.SpanText(text(request.fromDate), "", "", "") + " to " + html.SpanText(text(request.toDate), "", "", "") +
              lineBreak + lineBreak;
  }

  static const RowTree kEmpty;
  const RowTree& tree = request.tree != nullptr ? *request.tree : kEmpty;
  const RowTextFunction cells = request.text ? request.text : [&tree](TreeRowTree::RowId row, int column) {
    const TreeRowRecord* record = tree.Row(row);
    return record != nullptr ? DefaultRowText(*record, column) : std::string();
  };
  const std::string list =
      clipboard ? RowTreeAsText(tree, request.headers, cells) : RowTreeAsHtmlTable(tree, request.headers, cells);

  // The legend is the section title, but the timeline's box caption and
  // the user's account list ("Information").
  std::string legend = titles[table];
  if (table == kCopyTrack) legend = request.legend;
  if (table == kCopyAccount && user) legend = "Information";
  std::string fieldset = html.FieldsetText(text(legend), filters + list, "");
  if (table == kCopyMonitors) {
    fieldset += clipboard ? lineBreak
                          : lineBreak + html.SpanText("Details", "font-weight: bold;", "", "") + lineBreak +
                                "<div style='border: solid 1px green; background-color: white; padding: 5px;'></div>";
  }
  body += html.DivText(fieldset, clipboard ? "" : "margin-left: 20px;", "", "");
  return body;
}

}  // namespace qv
