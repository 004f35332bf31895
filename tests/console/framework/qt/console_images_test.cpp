// The console's image list: every image index the console uses has an icon
// with the desktop's icon theme and without it (drawn); a device type's
// four states show apart; controls show an index through ShowConsoleImage;
// the application icon and the tray's icon exist.
#include "console/framework/qt/console_images.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWidget>
#include <set>
#include <string>

#include "common/connectors/service_state.h"
#include "common/mount/news_list.h"
#include "common/mount/ydb_status.h"
#include "common/presentation/event_texts.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "console/framework/qt/icon_theme.h"
#include "console/framework/qt/qt_console_services.h"

namespace qv {
namespace {

// Every image index the console's rows, menus, buttons and windows carry:
// those the records, the mount and the presentation compute, and the
// constants of the console's windows (as the windows name them).
std::set<int> ImagesTheConsoleUses() {
  std::set<int> used;
  for (int type = 0; type < 128; ++type) {
    for (int state = 0; state < 8; ++state) {
      used.insert(DeviceTypeImageIndex(type, (state & 1) != 0, (state & 2) != 0, false, (state & 4) != 0));
    }
  }
  DomainWorkGroup domain;
  used.insert(domain.ImageIndex());  // a default domain
  domain.id = 3;
  used.insert(domain.ImageIndex());  // a workgroup
  domain.flags |= kDwgDirectoryEnabled;
  used.insert(domain.ImageIndex());
  domain.flags |= kDwgUserDefined;
  used.insert(domain.ImageIndex());
  for (int state = 0; state < 10; ++state) {
    for (int mode = 0; mode < 6; ++mode) {
      used.insert(ServiceState::ImageIndexOf(static_cast<uint8_t>(state), static_cast<uint8_t>(mode)));
    }
  }
  for (int kind = 0; kind < 64; ++kind) {
    std::string text;
    int32_t image = 0;
    if (NewsEntry::KindInfo(kind, text, image)) used.insert(image);
  }
  for (const int image : {YDB_Status::kImageMounted, YDB_Status::kImageNotMounted, YDB_Status::kImagePending,
                          YDB_Status::kImageFailed, kEventImageCleared, kEventImageNotification, kEventImageEvent,
                          kEventImageTimeoutOffline, kMonitorImageIndex, kResponseImageIndex}) {
    used.insert(image);
  }
  // The windows' own: information 6, events 7, tips 24, the database 43 to
  // 46, the trend arrows and graph 19 to 23, the device window's icons (IP
  // 39, memory 36, CPU 38, disk 35, machine 127, refresh 34, notifications
  // 40), management reports 47, a date 41, the search rows' files, folders,
  // libraries, programs, shares, priorities and codecs (10 to 21, 39, 57,
  // 58, 71), a ping's device, reply, time-out, failure and archive (4, 8, 9,
  // 5, 21), a paired response 128, offline 135.
  for (const int image : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 23, 24, 29, 32, 33, 34, 35,
                          36, 38, 39, 40, 41, 47, 57, 58, 59, 61, 71, 75, 79, 115, 118, 127, 128, 135}) {
    used.insert(image);
  }
  used.erase(0);
  used.erase(-1);
  return used;
}

bool DrawsSomething(const QIcon& icon) {
  const QImage image = icon.pixmap(16).toImage();
  if (image.isNull()) return false;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) return true;
    }
  }
  return false;
}

QImage Picture(int index) { return ConsoleImage(index).pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32); }

// The icon theme switched for one test, the console's set-up restored after.
class ThemeSwitch {
 public:
  ThemeSwitch() : theme_(QIcon::themeName()), fallback_(QIcon::fallbackThemeName()) {}
  ~ThemeSwitch() {
    QIcon::setThemeName(theme_);
    QIcon::setFallbackThemeName(fallback_);
  }
  static void NoTheme() {
    QIcon::setThemeName(QStringLiteral("qv-no-such-theme"));
    QIcon::setFallbackThemeName(QStringLiteral("qv-no-such-theme"));
  }

 private:
  QString theme_;
  QString fallback_;
};

TEST(ConsoleImagesTest, EveryIndexTheConsoleUsesHasAnIconWithoutATheme) {
  SetUpIconTheme();
  ThemeSwitch restore;
  ThemeSwitch::NoTheme();
  for (const int index : ImagesTheConsoleUses()) {
    SCOPED_TRACE("image " + std::to_string(index));
    EXPECT_TRUE(HasConsoleImage(index));
    const QIcon icon = ConsoleImage(index);
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(DrawsSomething(icon));
    EXPECT_TRUE(icon.name().isEmpty()) << icon.name().toStdString();  // drawn, no theme's
  }
  // No image: 0, negative indexes and indexes the list leaves empty.
  for (const int none : {0, -1, 2, 111, 134, 500}) {
    EXPECT_FALSE(HasConsoleImage(none)) << none;
    EXPECT_TRUE(ConsoleImage(none).isNull()) << none;
  }
}

TEST(ConsoleImagesTest, TheDesktopsThemeGivesTheIconsWhereItHasThem) {
  SetUpIconTheme();
  ASSERT_TRUE(IconThemeInstalled(QString::fromLatin1(kPreferredIconTheme)))
      << "the breeze icon theme is missing: scripts/install-deps.sh installs breeze-icon-theme";
  // The offscreen platform names no theme: the console chose one.
  EXPECT_EQ(QIcon::themeName().toStdString(), kPreferredIconTheme);
  int fromTheme = 0;
  const std::set<int> used = ImagesTheConsoleUses();
  for (const int index : used) {
    SCOPED_TRACE("image " + std::to_string(index));
    const QIcon icon = ConsoleImage(index);
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(DrawsSomething(icon));
    if (!icon.name().isEmpty()) ++fromTheme;
  }
  // Only the router, the switch and the hub (four states each) are drawn.
  EXPECT_EQ(fromTheme, static_cast<int>(used.size()) - 12);
  const struct {
    int index;
    const char* name;
  } expected[] = {{59, "computer"},       {62, "computer"},        {71, "printer"},         {75, "network-server"},
                  {115, "user-identity"}, {6, "dialog-information"}, {11, "folder"},         {39, "network-wired"},
                  {29, "network-workgroup"}, {43, "server-database"}, {7, "dialog-warning"}, {38, "cpu"}};
  for (const auto& [index, name] : expected) {
    EXPECT_EQ(ConsoleImage(index).name().toStdString(), name) << index;
  }
}

TEST(ConsoleImagesTest, ADeviceTypesFourStatesAndTheDatabasesStatesShowApart) {
  SetUpIconTheme();
  ThemeSwitch restore;
  for (const bool theme : {true, false}) {
    if (!theme) ThemeSwitch::NoTheme();
    SCOPED_TRACE(theme ? "theme" : "drawn");
    for (const int base : {59, 115, 103}) {  // computer, user, router (drawn)
      for (int a = base; a < base + 4; ++a) {
        for (int b = a + 1; b < base + 4; ++b) EXPECT_NE(Picture(a), Picture(b)) << a << " " << b;
      }
    }
    for (int a = 43; a <= 46; ++a) {
      for (int b = a + 1; b <= 46; ++b) EXPECT_NE(Picture(a), Picture(b)) << a << " " << b;
    }
  }
}

TEST(ConsoleImagesTest, ControlsShowTheirIndexThroughShowConsoleImage) {
  QWidget window;
  QLabel label(&window);
  QToolButton button(&window);
  QAction action(&window);
  EXPECT_EQ(ShownConsoleImage(label), -1);

  ShowConsoleImage(label, 15);
  EXPECT_EQ(ShownConsoleImage(label), 15);
  EXPECT_FALSE(label.pixmap().isNull());
  ShowConsoleImage(label, 0);  // no image: the picture goes
  EXPECT_EQ(ShownConsoleImage(label), 0);
  EXPECT_TRUE(label.pixmap().isNull());

  ShowConsoleImage(button, 38);
  EXPECT_EQ(ShownConsoleImage(button), 38);
  EXPECT_EQ(button.icon().cacheKey(), ConsoleImage(38).cacheKey());
  ShowConsoleImage(action, 61);
  EXPECT_EQ(action.icon().cacheKey(), ConsoleImage(61).cacheKey());
  ShowConsoleImage(window, 62);
  EXPECT_EQ(window.windowIcon().cacheKey(), ConsoleImage(62).cacheKey());
}

TEST(ConsoleImagesTest, TheDeviceWindowsMarksHaveIcons) {
  SetUpIconTheme();
  ThemeSwitch restore;
  for (const bool theme : {true, false}) {
    if (!theme) ThemeSwitch::NoTheme();
    for (const char* mark : {"ToolFloppy", "ToolUSB", "ToolFirewire", "ToolIR", "ToolPCCard", "ToolBattery",
                             "SecurityAntivirus", "SecurityFireWall", "SecurityAntispyware", "ToolRDP"}) {
      EXPECT_TRUE(DrawsSomething(FormImage(mark))) << mark << (theme ? " theme" : " drawn");
    }
  }
  EXPECT_TRUE(FormImage("IconIP").isNull());
}

TEST(ApplicationIconTest, TheProgramCarriesItsIconAndTheTrayShowsIt) {
  // Embedded in the program, wherever it runs.
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/quorvantis/quorvantis.svg")));
  const QIcon icon = ApplicationIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_TRUE(DrawsSomething(icon));
  EXPECT_FALSE(icon.pixmap(256).isNull());
  QtTrayService tray;
  EXPECT_FALSE(tray.Icon()->icon().isNull());
  EXPECT_EQ(tray.Icon()->icon().cacheKey(), icon.cacheKey());
}

}  // namespace
}  // namespace qv
