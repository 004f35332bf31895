#include "console/framework/row_tree_export.h"

#include "common/base/text_tools.h"

namespace qv {

std::string DefaultRowText(const TreeRowRecord& record, int column) {
  if (column == 0) return record.caption;
  if (column == 1) return record.secondText;
  if (column < 2 || !record.strings) return {};
  const auto index = static_cast<size_t>(column - 2);
  return index < record.strings->size() ? (*record.strings)[index] : std::string();
}

std::string RowTreeAsText(const RowTree& tree, const std::vector<std::string>& headers, const RowTextFunction& text) {
  std::string out;
  const int columns = headers.empty() ? 1 : static_cast<int>(headers.size());
  for (const TreeRowTree::RowId row : tree.AllRows()) {
    out.append(static_cast<size_t>(tree.Level(row)), '\t');
    for (int column = 0; column < columns; ++column) {
      if (column > 0) out += '\t';
      out += text(row, column);
    }
    out += "\r\n";
  }
  return out;
}

std::string RowTreeAsHtmlTable(const RowTree& tree, const std::vector<std::string>& headers,
                               const RowTextFunction& text) {
  std::string out = "<table class=\"result\">\r\n<caption>Result</caption>\r\n<tr>";
  for (const std::string& header : headers) out += "<th>" + TextTools::EscapeHtml(header) + "</th>";
  out += "</tr>\r\n";
  const int columns = headers.empty() ? 1 : static_cast<int>(headers.size());
  for (const TreeRowTree::RowId row : tree.AllRows()) {
    out += "<tr>";
    for (int column = 0; column < columns; ++column) {
      const int level = column == 0 ? tree.Level(row) : 0;
      out += level > 0 ? "<td style=\"padding-left: " + std::to_string(level * 16) + "px;\">" : std::string("<td>");
      out += TextTools::EscapeHtml(text(row, column)) + "</td>";
    }
    out += "</tr>\r\n";
  }
  out += "</table>\r\n";
  return out;
}

}  // namespace qv
