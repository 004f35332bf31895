// RichTextPage: a rich-text control held in memory. It keeps every line with
// the formatting in force when the line was added, so a page written for a
// rich-text control (the summary pages, the monitor list's pages) can be
// printed line by line or written as HTML. WriteRichTextPage writes the kept
// lines through an open HTMLEngine, each line's text escaped, so names from
// outside never become markup.
//
// A page is used by one thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/base/rich_text.h"

namespace qv {

class HTMLEngine;

struct RichTextLine {
  std::string text;
  RichTextStyle style;
  int pointSize = 10;
  RichColour colour;
  int firstIndent = 0;
  bool bullet = false;
};

class RichTextPage : public RichTextSink {
 public:
  void SetStyle(RichTextStyle style) override { style_ = style; }
  RichTextStyle Style() const override { return style_; }
  void SetFirstIndent(int points) override { firstIndent_ = points; }
  void SetBulletNumbering(bool on) override { bullet_ = on; }
  void SetColour(RichColour colour) override { colour_ = colour; }
  RichColour Colour() const override { return colour_; }
  void SetPointSize(int points) override { pointSize_ = points; }
  int PointSize() const override { return pointSize_; }
  void SetFontName(std::string_view) override {}
  void AddLine(std::string_view line) override;
  void Clear() override { lines_.clear(); }
  void SetBackground(RichBackground background) override { background_ = background; }

  const std::vector<RichTextLine>& Lines() const { return lines_; }
  const RichBackground& Background() const { return background_; }

 private:
  RichTextStyle style_;
  RichColour colour_;
  int firstIndent_ = 0;
  bool bullet_ = false;
  int pointSize_ = 10;
  std::vector<RichTextLine> lines_;
  RichBackground background_;
};

// "RRGGBB" in upper-case hexadecimal.
std::string RichColourHex(RichColour colour);

// Writes every line of `page` as one span with its colour, its text escaped
// and wrapped in b, i and u as its style says, a bullet in front when it has
// one, and a line break after it. Answers the number of lines written.
int WriteRichTextPage(HTMLEngine& writer, const RichTextPage& page);

}  // namespace qv
