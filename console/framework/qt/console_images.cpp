// The console's image list: theme names and drawn glyphs by index.
#include "console/framework/qt/console_images.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "common/records/device_type.h"
#include "console/framework/qt/drawn_icons.h"
#include "console/framework/qt/icon_theme.h"

namespace qv {

namespace {

constexpr const char* kIndexProperty = "imageIndex";
constexpr int kLabelPixels = 16;

// Theme names, most specific first (the later ones are the freedesktop
// names that most themes have).
using ThemeNames = std::array<const char*, 3>;

struct Image {
  int index;
  ThemeNames names;
  Glyph glyph;
};

// The images that are no device type's.
constexpr Image kImages[] = {
    {1, {"folder-network", "network-workgroup"}, {GlyphShape::kFolder, 0xFF78909C, "D"}},  // default domains
    {4, {"computer"}, {GlyphShape::kScreen, 0xFF3A6EA5, ""}},                               // a device
    {5, {"dialog-error"}, {GlyphShape::kCircle, 0xFFC62828, "x"}},                          // failure
    {6, {"dialog-information"}, {GlyphShape::kCircle, 0xFF1E88E5, "i"}},                    // information
    {7, {"dialog-warning"}, {GlyphShape::kSquare, 0xFF6A1B9A, "M"}},                        // events
    {8, {"emblem-success", "dialog-ok-apply", "dialog-ok"}, {GlyphShape::kCircle, 0xFF2E7D32, ""}},  // success
    {9, {"chronometer", "appointment-missed"}, {GlyphShape::kClock, 0xFFE65100, ""}},     // time-out, scan issue
    {10, {"text-x-generic"}, {GlyphShape::kPage, 0xFFF5F5F5, ""}},                        // file
    {11, {"folder"}, {GlyphShape::kFolder, 0xFFF2C94C, ""}},                               // folder
    {12, {"application-x-sharedlib"}, {GlyphShape::kPage, 0xFFD7CCC8, "d"}},               // library
    {13, {"application-x-executable"}, {GlyphShape::kPage, 0xFFBBDEFB, "e"}},              // program
    {14, {"folder-remote", "folder-network"}, {GlyphShape::kFolder, 0xFF90A4AE, ""}},      // disk share
    {15, {"emblem-success", "dialog-ok-apply", "dialog-ok"}, {GlyphShape::kCircle, 0xFF43A047, ">"}},  // running, ok
    {16, {"emblem-pause", "media-playback-pause"}, {GlyphShape::kCircle, 0xFFFFB300, "|"}},  // paused, pending
    {17, {"emblem-error", "dialog-error"}, {GlyphShape::kCircle, 0xFF9E9E9E, "s"}},         // stopped, error
    {19, {"go-down"}, {GlyphShape::kArrowDown, 0xFF90CAF9, ""}},    // fewer, low priority, not installed
    {20, {"go-up"}, {GlyphShape::kArrowUp, 0xFFEF6C00, ""}},        // more, high priority
    {21, {"go-next"}, {GlyphShape::kArrowRight, 0xFF66BB6A, ""}},   // steady, normal priority, archive
    {23, {"office-chart-line"}, {GlyphShape::kChart, 0xFF1E88E5, ""}},  // graphs
    {24, {"help-hint", "help-about"}, {GlyphShape::kCircle, 0xFFFDD835, "?"}},  // tips, groups
    {28, {"preferences-system-network-ldap", "x-office-address-book"}, {GlyphShape::kFolder, 0xFF5C6BC0, "A"}},
    {29, {"network-workgroup"}, {GlyphShape::kFolder, 0xFF26A69A, "W"}},
    {30, {"user-group-properties", "system-users"}, {GlyphShape::kFolder, 0xFFFF8A65, "U"}},
    {32, {"utilities-system-monitor"}, {GlyphShape::kChart, 0xFF6A1B9A, ""}},  // monitor
    {33, {"mail-reply-sender", "mail-send"}, {GlyphShape::kDiamond, 0xFF00897B, "R"}},  // response
    {34, {"view-refresh"}, {GlyphShape::kRefresh, 0xFF1E88E5, ""}},
    {35, {"drive-harddisk"}, {GlyphShape::kDisk, 0xFF78909C, ""}},
    {36, {"media-flash", "media-flash-memory-stick"}, {GlyphShape::kMemory, 0xFF43A047, ""}},  // memory
    {38, {"cpu"}, {GlyphShape::kChip, 0xFF546E7A, ""}},
    {39, {"network-wired"}, {GlyphShape::kSquare, 0xFF78909C, "IP"}},  // addresses, ranges, device shares
    {40, {"preferences-desktop-notification-bell", "preferences-desktop-notification", "notifications"},
     {GlyphShape::kBell, 0xFFFFB300, ""}},  // notification
    {41, {"view-calendar", "x-office-calendar"}, {GlyphShape::kCalendar, 0xFFE53935, ""}},  // a date
    {43, {"server-database"}, {GlyphShape::kDatabase, 0xFF2E7D32, ""}},  // database mounted
    {44, {"server-database"}, {GlyphShape::kDatabase, 0xFF9E9E9E, ""}},  // not mounted
    {45, {"server-database"}, {GlyphShape::kDatabase, 0xFFFFB300, ""}},  // mount pending
    {46, {"server-database"}, {GlyphShape::kDatabase, 0xFFC62828, ""}},  // mount failed
    {47, {"office-chart-pie"}, {GlyphShape::kChart, 0xFF8E24AA, ""}},     // management reports
    {57, {"audio-x-generic"}, {GlyphShape::kSquare, 0xFF8E24AA, "A"}},   // audio codec
    {58, {"video-x-generic"}, {GlyphShape::kSquare, 0xFF3949AB, "V"}},   // video codec
    {127, {"hwinfo", "computer"}, {GlyphShape::kChip, 0xFF3A6EA5, "S"}},  // machine
    {128, {"insert-link", "mail-reply-sender"}, {GlyphShape::kDiamond, 0xFF00897B, "P"}},  // paired response
    {135, {"network-offline", "network-disconnect"}, {GlyphShape::kCircle, 0xFF616161, "-"}},  // offline
};

// The database's states: one picture, a badge each.
Badge DatabaseBadge(int index) {
  switch (index) {
    case 43: return Badge::kOk;
    case 44: return Badge::kOffline;
    case 45: return Badge::kAlert;
    case 46: return Badge::kError;
    default: return Badge::kNone;
  }
}

struct DeviceImage {
  int type;
  ThemeNames names;
  Glyph glyph;
};

// The device types' pictures; DeviceTypeImageIndex gives their indexes.
constexpr DeviceImage kDeviceImages[] = {
    {kDeviceUser, {"user-identity", "avatar-default"}, {GlyphShape::kPerson, 0xFF5C6BC0, ""}},
    {kDeviceComputer, {"computer"}, {GlyphShape::kScreen, 0xFF3A6EA5, ""}},
    {kDeviceLaptop, {"computer-laptop", "computer"}, {GlyphShape::kLaptop, 0xFF3A6EA5, ""}},
    {kDeviceServer, {"network-server"}, {GlyphShape::kServer, 0xFF546E7A, ""}},
    {kDeviceVirtualServer, {"preferences-virtualization-vm", "network-server"}, {GlyphShape::kServer, 0xFF7E57C2, ""}},
    {kDeviceDatabaseServer, {"server-database", "network-server-database", "network-server"},
     {GlyphShape::kDatabase, 0xFF8D6E63, ""}},
    {kDeviceMailServer, {"preferences-system-network-server-mail", "network-server"}, {GlyphShape::kServer, 0xFFEF6C00, ""}},
    {kDeviceLdapServer, {"preferences-system-network-server-ldap", "network-server"}, {GlyphShape::kServer, 0xFF5C6BC0, ""}},
    {kDeviceFileServer, {"preferences-system-network-server-share-windows", "network-server"},
     {GlyphShape::kServer, 0xFFF2C94C, ""}},
    {kDeviceTerminalServer, {"preferences-system-network-remote", "utilities-terminal", "network-server"},
     {GlyphShape::kServer, 0xFF263238, ""}},
    {kDeviceNetworkDevice, {"network-modem", "network-wired"}, {GlyphShape::kNetwork, 0xFF00897B, ""}},
    {kDevicePrinter, {"printer"}, {GlyphShape::kPrinter, 0xFF607D8B, ""}},
    // No common theme has a router, switch or hub: drawn.
    {kDeviceRouter, {}, {GlyphShape::kNetwork, 0xFF00897B, "R"}},
    {kDeviceSwitch, {}, {GlyphShape::kNetwork, 0xFF00897B, "S"}},
    {kDeviceFirewall, {"preferences-security-firewall", "security-high"}, {GlyphShape::kWall, 0xFFC62828, ""}},
    {kDeviceHub, {}, {GlyphShape::kNetwork, 0xFF00897B, "H"}},
    {kDeviceWebServer, {"preferences-system-network-server-web", "applications-internet", "network-server"},
     {GlyphShape::kGlobe, 0xFF1E88E5, ""}},
};

// The states' offsets from a type's image, as DeviceTypeImageIndex adds
// them.
constexpr Badge kStateBadges[] = {Badge::kNone, Badge::kAlert, Badge::kError, Badge::kOffline};

struct FormMark {
  const char* name;
  ThemeNames names;
  Glyph glyph;
};

constexpr FormMark kFormMarks[] = {
    {"ToolFloppy", {"media-floppy"}, {GlyphShape::kSquare, 0xFF546E7A, "FD"}},
    {"ToolUSB", {"drive-removable-media-usb", "drive-removable-media"}, {GlyphShape::kSquare, 0xFF546E7A, "USB"}},
    {"ToolFirewire", {"drive-harddisk-ieee1394", "drive-harddisk"}, {GlyphShape::kSquare, 0xFF546E7A, "FW"}},
    {"ToolIR", {"network-wireless"}, {GlyphShape::kSquare, 0xFF546E7A, "IR"}},
    {"ToolPCCard", {"media-flash-sd-mmc", "media-flash"}, {GlyphShape::kSquare, 0xFF546E7A, "PC"}},
    {"ToolBattery", {"battery"}, {GlyphShape::kSquare, 0xFF43A047, "Bat"}},
    {"SecurityAntivirus", {"security-high"}, {GlyphShape::kSquare, 0xFF2E7D32, "AV"}},
    {"SecurityFireWall", {"preferences-security-firewall", "security-medium"}, {GlyphShape::kWall, 0xFFC62828, ""}},
    {"SecurityAntispyware", {"security-medium", "security-high"}, {GlyphShape::kSquare, 0xFF2E7D32, "AS"}},
    {"ToolRDP", {"krdc", "preferences-desktop-remote-desktop"}, {GlyphShape::kScreen, 0xFF1E88E5, "RDP"}},
};

// The first of `names` that the theme has, exactly by that name (Qt would
// otherwise shorten "a-b-c" to "a-b" and show another picture); else the
// drawn glyph.
QIcon ThemeOrDrawn(const ThemeNames& names, const Glyph& glyph) {
  for (const char* name : names) {
    if (name == nullptr) break;
    const QString wanted = QString::fromLatin1(name);
    QIcon icon = QIcon::fromTheme(wanted);
    // A name found whose files Qt cannot read (SVG without Qt's SVG
    // support) draws nothing.
    if (!icon.isNull() && icon.name() == wanted && !icon.pixmap(kLabelPixels).isNull()) return icon;
  }
  return DrawnIcon(glyph);
}

// The image list's icons for the theme they were made with. Kept for the
// life of the process.
struct Cache {
  QString theme;
  QString fallback;
  std::map<int, QIcon> icons;
  std::map<std::string_view, QIcon> marks;
};

Cache& CacheForTheme() {
  static Cache* cache = new Cache;
  SetUpIconTheme();
  const QString theme = QIcon::themeName();
  const QString fallback = QIcon::fallbackThemeName();
  if (cache->theme != theme || cache->fallback != fallback) {
    cache->icons.clear();
    cache->marks.clear();
    cache->theme = theme;
    cache->fallback = fallback;
  }
  return *cache;
}

const Image* FindImage(int index) {
  for (const Image& image : kImages) {
    if (image.index == index) return &image;
  }
  return nullptr;
}

// The device type of a state image and the state (0 to 3); null when the
// index is none of theirs.
const DeviceImage* FindDeviceImage(int index, int& state) {
  for (const DeviceImage& image : kDeviceImages) {
    const int base = DeviceTypeImageIndex(image.type, false, false, false, false);
    if (index >= base && index < base + 4) {
      state = index - base;
      return &image;
    }
  }
  return nullptr;
}

QIcon MakeImage(int index) {
  if (const Image* image = FindImage(index)) {
    return BadgedIcon(ThemeOrDrawn(image->names, image->glyph), DatabaseBadge(index));
  }
  int state = 0;
  if (const DeviceImage* image = FindDeviceImage(index, state)) {
    return BadgedIcon(ThemeOrDrawn(image->names, image->glyph), kStateBadges[state]);
  }
  return {};
}

}  // namespace

bool HasConsoleImage(int index) {
  int state = 0;
  return index > 0 && (FindImage(index) != nullptr || FindDeviceImage(index, state) != nullptr);
}

std::vector<int> ConsoleImageIndexes() {
  std::vector<int> indexes;
  for (const Image& image : kImages) indexes.push_back(image.index);
  for (const DeviceImage& image : kDeviceImages) {
    const int base = DeviceTypeImageIndex(image.type, false, false, false, false);
    for (int state = 0; state < 4; ++state) indexes.push_back(base + state);
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

QIcon ConsoleImage(int index) {
  if (!HasConsoleImage(index)) return {};
  Cache& cache = CacheForTheme();
  if (const auto it = cache.icons.find(index); it != cache.icons.end()) return it->second;
  return cache.icons.emplace(index, MakeImage(index)).first->second;
}

QIcon FormImage(std::string_view name) {
  for (const FormMark& mark : kFormMarks) {
    if (name != mark.name) continue;
    Cache& cache = CacheForTheme();
    if (const auto it = cache.marks.find(mark.name); it != cache.marks.end()) return it->second;
    return cache.marks.emplace(mark.name, ThemeOrDrawn(mark.names, mark.glyph)).first->second;
  }
  return {};
}

void ShowConsoleImage(QObject& target, int index) {
  const QIcon icon = ConsoleImage(index);
  target.setProperty(kIndexProperty, index);
  if (auto* label = qobject_cast<QLabel*>(&target)) {
    label->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(kLabelPixels));
  } else if (auto* button = qobject_cast<QAbstractButton*>(&target)) {
    button->setIcon(icon);
  } else if (auto* action = qobject_cast<QAction*>(&target)) {
    action->setIcon(icon);
  } else if (auto* window = qobject_cast<QWidget*>(&target)) {
    window->setWindowIcon(icon);
  }
}

int ShownConsoleImage(const QObject& target) {
  const QVariant shown = target.property(kIndexProperty);
  return shown.isValid() ? shown.toInt() : -1;
}

}  // namespace qv
