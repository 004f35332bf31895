// The core's view of the two kinds of control it writes to: a rich-text
// control that receives formatted lines (RichTextSink) and a container whose
// child controls are enabled or disabled together (ControlContainer). The
// console adapts its Qt widgets to these interfaces; tests use in-memory
// implementations. The functions here run on the thread that owns the
// control (the user-interface thread for real widgets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// A text colour as red, green and blue.
struct RichColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  bool operator==(const RichColour&) const = default;

  static constexpr RichColour Black() { return {0, 0, 0}; }
  static constexpr RichColour Gray() { return {128, 128, 128}; }
  static constexpr RichColour Red() { return {255, 0, 0}; }
  static constexpr RichColour Green() { return {0, 128, 0}; }
  static constexpr RichColour Blue() { return {0, 0, 255}; }
  static constexpr RichColour Navy() { return {0, 0, 128}; }
  static constexpr RichColour Maroon() { return {128, 0, 0}; }
};

// The style of the text that follows: plain is neither bold, italic nor
// underlined.
struct RichTextStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;

  bool operator==(const RichTextStyle&) const = default;
};

// The background of a whole control: one of the desktop's colour roles or a
// colour of its own.
enum class RichBackgroundRole { kWindow, kButtonFace, kColour };
struct RichBackground {
  RichBackgroundRole role = RichBackgroundRole::kWindow;
  RichColour colour;

  bool operator==(const RichBackground&) const = default;
  // A colour given as the Windows colour value 0x00BBGGRR (15724527 is
  // (239, 239, 239)).
  static RichBackground FromColourValue(std::uint32_t value) {
    return {RichBackgroundRole::kColour,
            {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
             static_cast<std::uint8_t>((value >> 16) & 0xFF)}};
  }
};

// A rich-text control seen as a writer of lines. Settings apply to the lines
// added after them, as in a rich-edit control's current selection attributes.
class RichTextSink {
 public:
  virtual ~RichTextSink() = default;

  virtual void SetStyle(RichTextStyle style) = 0;
  virtual RichTextStyle Style() const = 0;
  // First-line indent of the following paragraphs, in points.
  virtual void SetFirstIndent(int points) = 0;
  // Bullets in front of the following paragraphs, on or off.
  virtual void SetBulletNumbering(bool on) = 0;
  virtual void SetColour(RichColour colour) = 0;
  virtual RichColour Colour() const = 0;
  // Text size (height) in points.
  virtual void SetPointSize(int points) = 0;
  virtual int PointSize() const = 0;
  virtual void SetFontName(std::string_view name) = 0;
  // Adds `line` as a new paragraph at the end of the control.
  virtual void AddLine(std::string_view line) = 0;
  // Removes every line. The page writers clear before they write; controls
  // that are only appended to may keep the default.
  virtual void Clear() {}
  virtual void SetBackground(RichBackground) {}
  // The following paragraphs are left-aligned.
  virtual void SetLeftAligned() {}
  // Left indent of the following paragraphs (all their lines), in points.
  virtual void SetLeftIndent(int points) { (void)points; }
  // Shows the first line.
  virtual void ScrollToTop() {}
};

// A control whose direct children can be enabled and disabled.
class ControlContainer {
 public:
  virtual ~ControlContainer() = default;

  virtual std::size_t ChildCount() const = 0;
  virtual void SetChildEnabled(std::size_t index, bool enabled) = 0;
};

// Sets the enabled state of every direct child of `container`; grandchildren
// are not visited.
void EnableChildControls(ControlContainer& container, bool enabled);

namespace TextTools {

// Writes one formatted line: style plain plus bold and italic as asked, the
// colour, size and font; a line that begins with a tab gets a first indent of
// 10, one that begins with "__" a bullet with a first indent of 5. Every tab
// and every "__" is removed from the line. Indent and bullet are reset after
// the line.
void AddRichLine(RichTextSink& sink, std::string_view line, int size, bool bold, bool italic, RichColour colour,
                 std::string_view fontName);

}  // namespace TextTools
}  // namespace qv
