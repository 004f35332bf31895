// The console's drawn icons: the images it paints itself where the
// desktop's icon theme has none, and the state badges it lays over an icon
// of either kind.
//
// A drawn icon is a glyph (a shape in a colour, with up to three letters on
// it) designed on a 16 by 16 grid and painted at whatever size a view asks,
// so it stays sharp in a list row, on a tool button and in a window's title.
// A badged icon paints its base icon (a theme's or a drawn one) and a small
// mark in the lower right corner: a green check (ok), an amber triangle
// (alert), a red disc (error); offline fades the base and marks it with a
// grey disc.
//
// User-interface thread only (a QGuiApplication must exist to paint).
#pragma once

#include <QIcon>
#include <QRgb>

class QPainter;
class QRectF;

namespace qv {

enum class GlyphShape {
  kScreen,      // a monitor on a foot
  kLaptop,      // an open laptop
  kServer,      // a rack of three units
  kPrinter,     // a printer with a sheet
  kPerson,      // head and shoulders
  kDatabase,    // a cylinder
  kGlobe,       // a globe with meridians
  kWall,        // a brick wall
  kNetwork,     // a box with ports
  kFolder,      // a folder
  kPage,        // a sheet with a folded corner
  kCircle,      // a disc
  kSquare,      // a rounded square
  kDiamond,     // a diamond
  kTriangle,    // a warning triangle
  kArrowUp,
  kArrowDown,
  kArrowRight,
  kChart,       // a line chart on axes
  kBell,        // a bell
  kCalendar,    // a calendar sheet
  kClock,       // a clock face
  kChip,        // a chip with pins
  kDisk,        // a hard disk
  kMemory,      // a memory module
  kRefresh,     // a circular arrow
  kApplication  // the console's own icon (the picture of quorvantis.svg)
};

struct Glyph {
  GlyphShape shape = GlyphShape::kSquare;
  QRgb colour = 0xFF808080;
  const char* letters = "";  // drawn on the shape (at most three); "" none
};

enum class Badge { kNone, kOk, kAlert, kError, kOffline };

// An icon that paints `glyph` at any size. A disabled icon is painted
// faded.
QIcon DrawnIcon(const Glyph& glyph);
// `base` with `badge` laid over it (kNone gives `base` itself). Its name
// (QIcon::name) is the base's.
QIcon BadgedIcon(const QIcon& base, Badge badge);
// Paints `glyph` into `rect`.
void PaintGlyph(QPainter& painter, const QRectF& rect, const Glyph& glyph);

}  // namespace qv
