// The network search's text and HTML copies.
#include "console/tools/network_search_copy.h"

#include <vector>

#include "common/base/text_tools.h"
#include "console/framework/row_tree_export.h"

namespace qv {

namespace {

struct Markers {
  std::string lineEnd;
  std::string indent;
  std::string headStart;
  std::string headEnd;
  std::string beginning;
};

}  // namespace

std::string NetworkSearchCopy(SearchKind kind, const NetworkSearchFields& f, const std::string& filter,
                              const std::string& caption, const RowTree& results, bool html) {
  const Markers m = html ? Markers{"<br>", "&nbsp;&nbsp;&nbsp;&nbsp;", "<b>", "</b>", "<ul>"}
                         : Markers{"\r", "\t", "", ": ", "\r" + caption + "\r"};
  const auto text = [html](const std::string& value) { return html ? TextTools::EscapeHtml(value) : value; };
  std::string out = m.beginning;
  out += m.headStart + "Setup" + m.headEnd + m.lineEnd;
  out += m.indent + "Computer filter: " + text(filter) + m.lineEnd;
  out += m.lineEnd + m.headStart + "Search options" + m.headEnd + m.lineEnd + "---------" + m.lineEnd;
  const auto line = [&](const std::string& label, const std::string& value) {
    out += label + text(value) + m.lineEnd;
  };
  switch (kind) {
    case SearchKind::kFile:
      line("FileName  : ", f.fileName);
      line("Path      : ", f.path);
      line("Drive     : ", f.drive);
      line("Extension : ", f.extension);
      if (f.includeSize) {
        const std::vector<std::string>& units = SizeUnitTexts();
        const std::string unit =
            f.sizeUnit >= 0 && static_cast<std::size_t>(f.sizeUnit) < units.size() ? units[f.sizeUnit] : "";
        line(std::string("Filesize ") + (f.sizeAbove ? "above " : "below "), f.sizeText + unit);
      }
      if (f.excludeDirectories) line("Exclude directories", "");
      break;
    case SearchKind::kShare:
      line("Description : ", f.shareDescription);
      line("Name        : ", f.shareName);
      if (f.limitShareTypes) {
        out += m.headStart + "Limit to these share types" + m.headEnd + m.lineEnd;
        for (std::size_t i = 0; i < kShareTypeItems.size(); ++i) {
          if (f.shareTypes[i]) out += m.indent + text(kShareTypeItems[i].caption) + m.lineEnd;
        }
      }
      break;
    case SearchKind::kProcess:
      line("Description     : ", f.processCaption);
      line("Executable Path : ", f.executablePath);
      if (f.limitPriority && f.priorityLevel >= 0 && f.priorityLevel < 32) {
        line(f.priorityAbove ? "Priority at least " : "Priority at most ",
             PriorityLevelTexts()[static_cast<std::size_t>(f.priorityLevel)]);
      }
      break;
    case SearchKind::kService:
      line("Caption\t   : ", f.serviceCaption);
      line("Name         : ", f.serviceName);
      line("State        : ", f.serviceState);
      line("Type         : ", f.serviceType);
      line("Startup      : ", f.serviceStartup);
      break;
    case SearchKind::kCodec:
      line("Description  : ", f.codecDescription);
      line("Name         : ", f.codecName);
      line("Manufacturer : ", f.manufacturer);
      if (f.excludeVideo) line("Exclude Video drivers", "");
      if (f.excludeAudio) line("Exclude Audio drivers", "");
      break;
    case SearchKind::kNone: break;
  }
  if (!f.wql.empty()) line("WQL : ", f.wql);
  out += "---------" + m.lineEnd + m.lineEnd + m.headStart + "Result" + m.headEnd + m.lineEnd + m.lineEnd;
  std::vector<std::string> headers = SearchColumnsOf(kind).captions;
  if (headers.empty()) headers = {"Computers"};
  const RowTextFunction cell = [&results](TreeRowTree::RowId row, int column) {
    const TreeRowRecord* record = results.Row(row);
    if (record == nullptr) return std::string();
    if (record->strings) {
      return static_cast<std::size_t>(column) < record->strings->size() ? (*record->strings)[column] : std::string();
    }
    return column == 0 ? record->caption : std::string();
  };
  if (html) {
    out += RowTreeAsHtmlTable(results, headers, cell) + "</ul>";
  } else {
    out += RowTreeAsText(results, headers, cell);
  }
  return out;
}

}  // namespace qv
