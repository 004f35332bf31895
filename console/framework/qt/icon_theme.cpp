#include "console/framework/qt/icon_theme.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QStandardPaths>
#include <QStringList>

#include "console/framework/qt/drawn_icons.h"

// The embedded images (console/images/quorvantis.qrc), linked in from the
// static library by this reference. Outside any namespace, as
// Q_INIT_RESOURCE declares the resource's own function.
static void InitQuorvantisImages() { Q_INIT_RESOURCE(quorvantis); }

namespace qv {

namespace {

constexpr const char* kThemeChoices[] = {kPreferredIconTheme, "Adwaita"};
constexpr const char* kApplicationIconPath = ":/quorvantis/quorvantis.svg";

// The "icons" folders of the data folders, the user's first.
QStringList DataIconFolders() {
  QStringList folders =
      QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
  const QString home = QDir::homePath() + QStringLiteral("/.icons");
  if (QFileInfo(home).isDir()) folders.prepend(home);
  return folders;
}

}  // namespace

bool IconThemeInstalled(const QString& name) {
  for (const QString& folder : QIcon::themeSearchPaths()) {
    if (QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral("/index.theme"))) return true;
  }
  return false;
}

void SetUpIconTheme() {
  static bool done = false;
  if (done) return;
  done = true;
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& folder : DataIconFolders()) {
    if (!paths.contains(folder)) paths.append(folder);
  }
  QIcon::setThemeSearchPaths(paths);
  const QString named = QIcon::themeName();
  if (named.isEmpty() || named == QStringLiteral("hicolor")) {
    for (const char* choice : kThemeChoices) {
      if (IconThemeInstalled(QString::fromLatin1(choice))) {
        QIcon::setThemeName(QString::fromLatin1(choice));
        break;
      }
    }
  }
  const QString preferred = QString::fromLatin1(kPreferredIconTheme);
  if (QIcon::themeName() != preferred && IconThemeInstalled(preferred)) QIcon::setFallbackThemeName(preferred);
}

QIcon ApplicationIcon() {
  // Kept for the life of the process (never destroyed after the
  // application object).
  static const QIcon* icon = [] {
    InitQuorvantisImages();
    QIcon read(QString::fromLatin1(kApplicationIconPath));
    // Without Qt's SVG support the file gives no picture: the same picture
    // drawn.
    if (!read.isNull() && !read.pixmap(32).isNull()) return new QIcon(read);
    return new QIcon(DrawnIcon({GlyphShape::kApplication, 0, ""}));
  }();
  return *icon;
}

}  // namespace qv
