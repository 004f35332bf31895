#include "console/framework/list_appearance.h"

#include <algorithm>

namespace qv {

RichColour ListAppearance::TextColour(uint16_t group) const {
  switch (group) {
    case 1:
      return group1Text;
    case 2:
      return group2Text;
    case 4:
      return group4Text;
    case 8:
      return group8Text;
    case 9:
      return group9Text;
    default:
      return otherText;
  }
}

bool ListAppearance::Background(uint16_t group, RichColour& colour) const {
  if (group & 8) {
    colour = backgroundBit15;
  } else if (group & 4) {
    colour = backgroundBit14;
  } else if (group & 2) {
    colour = backgroundBit13;
  } else if (group & 1) {
    colour = backgroundBit12;
  } else {
    return false;
  }
  return true;
}

int ListAppearance::RowHeight(int level, int lines) const {
  return (level <= 0 ? topLevelHeight : deeperHeight) * std::max(lines, 1);
}

}  // namespace qv
