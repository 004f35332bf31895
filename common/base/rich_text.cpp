#include "common/base/rich_text.h"

#include "common/base/text_tools.h"

namespace qv {

void EnableChildControls(ControlContainer& container, bool enabled) {
  const std::size_t count = container.ChildCount();
  for (std::size_t i = 0; i < count; ++i) container.SetChildEnabled(i, enabled);
}

namespace TextTools {

void AddRichLine(RichTextSink& sink, std::string_view line, int size, bool bold, bool italic, RichColour colour,
                 std::string_view fontName) {
  sink.SetStyle(RichTextStyle{bold, italic});
  if (line.starts_with('\t')) sink.SetFirstIndent(10);
  if (line.starts_with("__")) {
    sink.SetFirstIndent(5);
    sink.SetBulletNumbering(true);
  }
  sink.SetColour(colour);
  sink.SetPointSize(size);
  // An empty font name keeps the control's own font.
  if (!fontName.empty()) sink.SetFontName(fontName);
  sink.AddLine(ReplaceAll(ReplaceAll(line, "\t", ""), "__", ""));
  sink.SetFirstIndent(0);
  sink.SetBulletNumbering(false);
}

}  // namespace TextTools
}  // namespace qv
