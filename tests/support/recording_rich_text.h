// In-memory RichTextSink and ControlContainer for tests: they record every
// line with the formatting in force when it was added.
#pragma once

#include <string>
#include <vector>

#include "common/base/rich_text.h"

namespace qv::test {

struct RecordedRichLine {
  std::string text;
  RichTextStyle style;
  int firstIndent = 0;
  bool bullet = false;
  RichColour colour;
  int pointSize = 0;
  std::string fontName;
  bool leftAligned = false;
  int leftIndent = 0;
};

class RecordingRichTextSink : public RichTextSink {
 public:
  void SetStyle(RichTextStyle style) override { style_ = style; }
  RichTextStyle Style() const override { return style_; }
  void SetFirstIndent(int points) override { firstIndent_ = points; }
  void SetBulletNumbering(bool on) override { bullet_ = on; }
  void SetColour(RichColour colour) override { colour_ = colour; }
  RichColour Colour() const override { return colour_; }
  void SetPointSize(int points) override { pointSize_ = points; }
  int PointSize() const override { return pointSize_; }
  void SetFontName(std::string_view name) override { fontName_ = std::string(name); }
  void AddLine(std::string_view line) override;
  void Clear() override {
    lines_.clear();
    ++clears_;
  }
  void SetBackground(RichBackground background) override { background_ = background; }
  void SetLeftAligned() override { leftAligned_ = true; }
  void ScrollToTop() override { ++scrolls_; }
  void SetLeftIndent(int points) override { leftIndent_ = points; }

  // The recorded lines' texts, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const RecordedRichLine& line : lines_) texts.push_back(line.text);
    return texts;
  }
  int Clears() const { return clears_; }
  int ScrollsToTop() const { return scrolls_; }
  const RichBackground& Background() const { return background_; }

  int FirstIndent() const { return firstIndent_; }
  bool Bullet() const { return bullet_; }
  const std::string& FontName() const { return fontName_; }
  const std::vector<RecordedRichLine>& Lines() const { return lines_; }

 private:
  RichTextStyle style_;
  int firstIndent_ = 0;
  bool bullet_ = false;
  RichColour colour_;
  int pointSize_ = 10;
  std::string fontName_;
  std::vector<RecordedRichLine> lines_;
  RichBackground background_;
  bool leftAligned_ = false;
  int leftIndent_ = 0;
  int clears_ = 0;
  int scrolls_ = 0;
};

class RecordingControlContainer : public ControlContainer {
 public:
  explicit RecordingControlContainer(std::size_t children) : enabled_(children, true) {}

  std::size_t ChildCount() const override { return enabled_.size(); }
  void SetChildEnabled(std::size_t index, bool enabled) override { enabled_.at(index) = enabled; }

  bool IsChildEnabled(std::size_t index) const { return enabled_.at(index); }

 private:
  std::vector<bool> enabled_;
};

}  // namespace qv::test
