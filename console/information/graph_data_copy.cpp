#include "console/information/graph_data_copy.h"

#include <algorithm>

#include "common/base/text_tools.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/html_engine.h"
#include "platform/clock.h"

namespace qv {
namespace {

constexpr const char* kProduct = "Quorvantis Server Monitoring";

// The four markers that make one builder write either form.
struct Markers {
  bool html;
  std::string lineBreak;
  std::string indent;
  std::string boldStart;
  std::string boldEnd;

  std::string Text(const std::string& text) const { return html ? TextTools::EscapeHtml(text) : text; }
};

const Markers kPlain{false, "\r", "\t", "", ": "};
const Markers kHtml{true, "<br>", "&nbsp;&nbsp;&nbsp;&nbsp;", "<b>", "</b>"};

std::string CopyTime(const Clock& clock) { return clock.Now().SecondsText().value_or(std::string()); }

// "Graph information" and one block per visible graph.
std::string GraphBlocks(const Markers& m, std::span<GraphEngine* const> graphs, const GraphEngine& formats) {
  std::string text = m.boldStart + "Graph information" + m.boldEnd + m.lineBreak + m.lineBreak;
  for (const GraphEngine* graph : graphs) {
    if (!graph->Visible()) continue;
    text += m.indent + m.boldStart + m.Text(graph->Name()) + m.boldEnd + m.lineBreak;
    const std::string xHead = m.Text(graph->XCaption().empty() ? "X" : graph->XCaption());
    const std::string yHead = m.Text(graph->YCaption().empty() ? "Y" : graph->YCaption());
    if (m.html) {
      text += "<br><table cellpadding=2 cellspacing=0 border=1><tr><td><b>" + xHead + "</b></td><td><b>" + yHead +
              "</b></td></tr>";
    } else {
      text += m.lineBreak + xHead + m.indent + yHead + m.lineBreak;
    }
    const auto& points = graph->Points();
    const std::size_t end = std::min(graph->VisibleEnd(), points.size());
    for (std::size_t i = graph->VisibleFirst(); i < end; ++i) {
      const std::string time = m.Text(formats.FormatXValue(false, points[i].x));
      const std::string value = m.Text(formats.FormatYValue(false, false, points[i].y));
      if (m.html) {
        text += "<tr><td>" + time + "</td><td>" + value + "</td></tr>";
      } else {
        text += time + m.indent + value + m.lineBreak;
      }
    }
    text += m.html ? std::string("</table><br><br>") : m.lineBreak + m.lineBreak;
  }
  return text;
}

}  // namespace

std::string GraphDataText(std::span<GraphEngine* const> graphs, const GraphEngine& formats,
                          const std::string& caption, const Clock& clock) {
  std::string text = "\rVisualization: " + caption + "\r";
  text += GraphBlocks(kPlain, graphs, formats);
  text += "\r---------\r" + std::string(kProduct) + " copytime: " + CopyTime(clock);
  return text;
}

int WriteGraphDataPage(HTMLEngine& engine, const std::string& path, std::span<GraphEngine* const> graphs,
                       const GraphEngine& formats, const std::string& caption, const Clock& clock) {
  const int opened = engine.Open(path, "Visualization", true, "");
  if (opened <= 0) return opened;
  engine.WriteTagList("p", "sectionHead", false, "Visualization: " + TextTools::EscapeHtml(caption), "", nullptr);
  std::string text = "<ul>" + GraphBlocks(kHtml, graphs, formats) + "</ul>";
  engine.WriteLine(text, false);
  engine.WriteLine("<hr width=200px align=left>" + std::string(kProduct) + " copytime: " + CopyTime(clock), false);
  return engine.Close(true);
}

}  // namespace qv
