// ListAppearance: the row heights and colours with which the console paints
// its lists. Every unit that paints lists keeps one; the values are fixed.
// Colours are red, green, blue.
//
// The text colour of a row comes from its colour group (bits 8-11 of a row's
// flag word), its background from bits 12-15 (see TreeRowRecord).
//
// A plain value; safe to share read-only between threads.
#pragma once

#include <cstdint>

#include "common/base/rich_text.h"

namespace qv {

struct ListAppearance {
  int topLevelHeight = 24;
  int deeperHeight = 18;
  RichColour backgroundBit12{239, 239, 207};
  RichColour backgroundBit13{239, 239, 239};
  RichColour backgroundBit14{205, 205, 205};
  RichColour backgroundBit15{192, 192, 192};  // silver
  RichColour group1Text{0, 128, 0};           // green
  RichColour group2Text{0, 0, 255};           // blue
  RichColour group4Text{255, 0, 0};           // red
  RichColour group8Text{192, 192, 192};       // silver
  RichColour grey{128, 128, 128};
  RichColour group9Text{128, 128, 128};  // grey
  RichColour otherText{0, 0, 0};         // black
  RichColour highlightText{223, 193, 55};
  // The list handler's warning background and alternative background.
  RichColour rowBackground1{215, 215, 215};
  RichColour rowBackground2{223, 223, 191};

  // The text colour of a colour group (1, 2, 4, 8, 9; any other black).
  RichColour TextColour(uint16_t group) const;
  // The background of a background group: the colour of its highest set bit
  // (bit 15 first); false when none is set.
  bool Background(uint16_t group, RichColour& colour) const;
  // The height of a row at `level` (0 top level) showing `lines` lines.
  int RowHeight(int level, int lines = 1) const;
};

}  // namespace qv
