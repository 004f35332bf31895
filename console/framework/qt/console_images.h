// The console's shared small image list: the icon of every image index
// that rows, menu items, buttons and windows carry (1 and 28 to 30 domains,
// 4 a device, 5 a failure, 6 information, 7 events, 15 to 17 and 19 states,
// 32 a monitor, 33 a response, 43 to 46 the database, 59 to 133 the device
// types in their four states, 135 offline, ...).
//
// Each index names icons of the desktop's theme (freedesktop names, tried
// in order; console/framework/qt/icon_theme.h sets the theme up) and a
// drawn glyph for where the theme has none of them. A device type's state
// images are its type's icon with a badge: alert, events, offline.
// Icons are made once per index and theme.
//
// ShowConsoleImage is the one way a control shows an image index: a label
// gets the pixmap, a button or a menu item the icon, a window its window
// icon; the index stays on the object as its "imageIndex" property, which
// ShownConsoleImage reads. The row tree model shows each row's index in
// column 0 through ConsoleImage.
//
// The device window's own marks (floppy, USB, ... remote desktop) are not
// in the shared list; FormImage gives them by their form names.
//
// User-interface thread only (a QGuiApplication must exist).
#pragma once

#include <QIcon>
#include <string_view>
#include <vector>

class QObject;

namespace qv {

// The icon of image `index`; a null icon for 0 (no image), a negative index
// and an index the list has no image at.
QIcon ConsoleImage(int index);
// Whether the list has an image at `index`.
bool HasConsoleImage(int index);
// Every index the list has an image at, ascending.
std::vector<int> ConsoleImageIndexes();

// Shows image `index` on `target`: a QLabel's pixmap (16 pixels), a button's
// or a QAction's icon, a window's icon (any other top-level widget). An
// index without an image clears it.
void ShowConsoleImage(QObject& target, int index);
// The index that ShowConsoleImage was last given for `target`; -1 when it
// never was.
int ShownConsoleImage(const QObject& target);

// The icon of the form image `name` ("ToolFloppy", "ToolUSB",
// "ToolFirewire", "ToolIR", "ToolPCCard", "ToolBattery",
// "SecurityAntivirus", "SecurityFireWall", "SecurityAntispyware",
// "ToolRDP"); a null icon for any other name.
QIcon FormImage(std::string_view name);

}  // namespace qv
