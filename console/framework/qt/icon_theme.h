// The desktop's icon theme as the console finds it, and the console's own
// application icon.
//
// On a desktop that names an icon theme the console uses it as it is.
// Where the platform names none (Qt's offscreen platform, or a bare X
// server, which names only "hicolor") the console takes the first installed
// of the themes its image names are chosen for: "breeze", then "Adwaita".
// The offscreen platform searches no system folder for themes; the data
// folders' "icons" folders (XDG_DATA_DIRS, /usr/share/icons, ~/.local/share/
// icons) join the search path there. "breeze" becomes the fallback theme of
// any other, so that a name the desktop's theme lacks is still looked up
// there before the console draws its own.
//
// User-interface thread only; a QGuiApplication must exist.
#pragma once

#include <QIcon>
#include <QString>

namespace qv {

// The theme the console prefers where the desktop names none.
inline constexpr const char* kPreferredIconTheme = "breeze";

// Sets up the theme as above. Runs once per process (later calls return at
// once); ConsoleImage calls it.
void SetUpIconTheme();
// Whether a theme of that name is installed in a folder of the search path.
bool IconThemeInstalled(const QString& name);
// The console's own icon (console/images/quorvantis.svg, embedded in the
// program); drawn alike where Qt cannot read SVG.
QIcon ApplicationIcon();

}  // namespace qv
