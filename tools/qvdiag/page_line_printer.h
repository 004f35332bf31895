// PageLinePrinter: a rich-text control for qvdiag that prints each line as
// it is added, with its formatting:
//   line colour=RRGGBB size=N bold=0|1 italic=0|1 bullet=0|1 text=...
// (the text escaped as every value: field_line.h).
#pragma once

#include <string_view>

#include "common/base/rich_text.h"

namespace qvdiag {

class PageLinePrinter : public qv::RichTextSink {
 public:
  void SetStyle(qv::RichTextStyle style) override { style_ = style; }
  qv::RichTextStyle Style() const override { return style_; }
  void SetFirstIndent(int) override {}
  void SetBulletNumbering(bool on) override { bullet_ = on; }
  void SetColour(qv::RichColour colour) override { colour_ = colour; }
  qv::RichColour Colour() const override { return colour_; }
  void SetPointSize(int points) override { size_ = points; }
  int PointSize() const override { return size_; }
  void SetFontName(std::string_view) override {}
  void AddLine(std::string_view line) override;

 private:
  qv::RichTextStyle style_;
  qv::RichColour colour_;
  int size_ = 8;
  bool bullet_ = false;
};

}  // namespace qvdiag
