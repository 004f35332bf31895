#include "tests/support/recording_rich_text.h"

namespace qv::test {

void RecordingRichTextSink::AddLine(std::string_view line) {
  lines_.push_back(
      {std::string(line), style_, firstIndent_, bullet_, colour_, pointSize_, fontName_, leftAligned_, leftIndent_});
}

}  // namespace qv::test
