// The console's shared small image list: the icon of an image index that
// rows and menu items carry (4 a device, 5 a failure, 8 success, 10 to 13
// files, folders, libraries and programs, 14, 39 and 71 shares, 15 to 17
// service states, 19 to 21 process priorities, 57 and 58 codecs, ...).
// The icons are drawn here, 16 by 16, each a coloured shape with a letter,
// and kept once drawn. An index without an image gives a null icon.
//
// ConsoleImageRole binds the images to a RowTreeModel's column 0 by the
// rows' image indexes.
//
// User-interface thread only (a QGuiApplication must exist).
#pragma once

#include <QIcon>

namespace qv {

class RowTreeModel;

// The icon of `index`; a null icon when the list has none there.
QIcon ConsoleImage(int index);
// Whether the list has an image at `index`.
bool HasConsoleImage(int index);
// Shows each row's image index as its icon in column 0 of `model`.
void ShowConsoleImages(RowTreeModel& model);

}  // namespace qv
