// Titles of group boxes that hold a text from outside (a device's name in
// "System of ...", an audit's caption): a group box is at least as wide as
// its title, so a long name would widen its window. SetElidedTitle cuts
// the title with an ellipsis to a width that fits any window of the
// console, and shows the whole title in the box's tooltip while it is cut.
//
// User-interface thread only.
#pragma once

#include <QString>

class QFontMetrics;
class QGroupBox;

namespace qv {

// The widest title, in average characters of the box's font.
inline constexpr int kTitleCharacters = 60;

// `title` cut to `width` pixels of `metrics` with an ellipsis at its end;
// unchanged when it fits.
QString ElidedTitleText(const QString& title, const QFontMetrics& metrics, int width);

// Sets `title` on `box`, cut to kTitleCharacters; the tooltip holds the
// whole title while it is cut and is cleared when it is not.
void SetElidedTitle(QGroupBox& box, const QString& title);

}  // namespace qv
