#include "common/presentation/rich_text_page.h"

#include <fmt/format.h>

#include "common/base/text_tools.h"
#include "common/presentation/html_engine.h"

namespace qv {

void RichTextPage::AddLine(std::string_view line) {
  lines_.push_back({std::string(line), style_, pointSize_, colour_, firstIndent_, bullet_});
}

std::string RichColourHex(RichColour colour) {
  return fmt::format("{:02X}{:02X}{:02X}", colour.red, colour.green, colour.blue);
}

int WriteRichTextPage(HTMLEngine& writer, const RichTextPage& page) {
  int written = 0;
  for (const RichTextLine& line : page.Lines()) {
    std::string text = TextTools::EscapeHtml(line.text);
    if (line.style.bold) text = "<b>" + text + "</b>";
    if (line.style.italic) text = "<i>" + text + "</i>";
    if (line.style.underline) text = "<u>" + text + "</u>";
    if (line.bullet) text = "&bull; " + text;
    writer.WriteLine(writer.SpanText(text, "color: #" + RichColourHex(line.colour) + ";", "", ""), true);
    ++written;
  }
  return written;
}

}  // namespace qv
