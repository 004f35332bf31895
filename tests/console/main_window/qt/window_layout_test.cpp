// Every window of the console laid out at its default size, with the fonts
// the tests install: each kind the main window registers, reached as a user
// reaches it (its menu item, the lists' orders for the device, user and
// detail windows), the main window itself and the set-up wizard, each on
// every page, without a widget smaller than its minimum, overlapping
// siblings, or a text that does not fit; then the dialogs those windows
// open, each checked while it is up.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/records/domain_work_group.h"
#include "console/editors/qt/select_form.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/information/qt/merge_control.h"
#include "console/settings/qt/login_dialogs.h"
#include "console/setup/qt/setup_wizard.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/console/main_window/qt/window_dialogs.h"
#include "tests/support/qt/answer_next_dialog.h"
#include "tests/support/qt/layout_check.h"

namespace qv {
namespace {

class WindowLayoutTest : public test::MainWindowFixture {
 protected:
  WindowLayoutTest() : MainWindowFixture("window-layout-test") {
    programFinder = [](const std::string&) { return true; };
  }

  // A writable database whose server and user carry `name` and
  // `description`, in the domain `domain`, with a disk monitor's event.
  static test::DatabaseBuilder LongTextsDatabase(const std::string& name, const std::string& description,
                                                 const std::string& domain) {
    test::DatabaseBuilder builder;
    builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
    const auto longNode = [&](DynamicData& node) {
      node.SetName(name);
      node.SetDescription(description);
      node.basic.domainId = 5;
    };
    AddScannedServers(builder, 1, longNode);
    DynamicData user = test::MakeNode(4, "anna", 0, 0xFFFE);
    longNode(user);
    builder.AddNode(user);
    builder.AddDomain(DomainWorkGroup(domain, 5, nullptr));
    AddDiskMonitorEvent(builder, 2);
    return builder;
  }

  // The faults of `window` on each of its pages, prefixed by where.
  static void CheckEveryPage(QWidget& window, const std::string& name, std::vector<std::string>& faults) {
    test::VisitEveryPage(window, [&](const std::string& page) {
      for (const std::string& fault : test::LayoutFaults(window)) faults.push_back(name + ", " + page + ": " + fault);
    });
  }
  // The settings window's pages are chosen in its content tree: `visit`
  // sees each with its caption.
  static void ForEachSettingsPage(QWidget& window, const std::function<void(const std::string&)>& visit) {
    auto* index = window.findChild<RowTreeView*>(QStringLiteral("IndexList"));
    if (index == nullptr || index->model() == nullptr) return;
    QAbstractItemModel& model = *index->model();
    for (int group = 0; group < model.rowCount(); ++group) {
      const QModelIndex parent = model.index(group, 0);
      for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex page = model.index(row, 0, parent);
        index->setCurrentIndex(page);
        QApplication::processEvents();
        visit(page.data().toString().toStdString());
      }
    }
  }
  static void CheckSettingsPages(QWidget& window, const std::string& name, std::vector<std::string>& faults) {
    ForEachSettingsPage(window, [&](const std::string& page) {
      CheckEveryPage(window, name + " \"" + page + "\"", faults);
    });
  }
};

TEST_F(WindowLayoutTest, EveryWindowKindFitsOnEveryPage) {
  // The desktop's font, as the installed fonts give it.
  const QString family = QFontInfo(QApplication::font()).family();
  EXPECT_TRUE(family == "DejaVu Sans" || family == "Liberation Sans") << family.toStdString();
  const auto window = MountedForEveryWindow();
  window->show();
  std::vector<std::string> faults;
  CheckEveryPage(*window, "main window", faults);

  // The windows the menus open, then those the lists open by their orders.
  const std::set<int32_t> reached =
      VisitEveryWindowKind(*window, 2, 4, [&](TovaWindowBase& open, const TovaActiveEditor& entry) {
        const std::string name = "kind " + std::to_string(entry.group) + " " + entry.displayName;
        CheckEveryPage(open, name, faults);
        if (entry.group == 11) CheckSettingsPages(open, name, faults);
      });

  // Every kind with a window class was reached.
  const TovaEditor& batch = window->Core().Kinds()[0];
  for (const TovaEditor& kind : window->Core().Kinds()) {
    if (kind.callback == batch.callback || !kind.callback->factory) continue;
    EXPECT_TRUE(reached.count(kind.group) != 0) << "kind " << kind.group << " \"" << kind.displayName
                                                 << "\" was not reached: add the way it opens";
  }

  // The set-up wizard, modal, from its Help item.
  EXPECT_TRUE(test::VisitTheSetupWizard(
      *window, [&](TSetupWizard& wizard) { CheckEveryPage(wizard, "set-up wizard", faults); }));

  // One line a fault: a window opened by several ways shows the same pages.
  std::set<std::string> distinct(faults.begin(), faults.end());
  std::string all;
  for (const std::string& fault : distinct) all += fault + "\n";
  EXPECT_TRUE(distinct.empty()) << distinct.size() << " layout faults (font "
                              << QFontInfo(QApplication::font()).family().toStdString() << " "
                              << QFontInfo(QApplication::font()).pointSize() << " pt):\n"
                              << all;
}

// A text of `length` characters: words of a description, or one long word
// as a name is.
std::string LongText(std::size_t length, bool words) {
  std::string text;
  for (int i = 0; text.size() < length; ++i) {
    text += (words ? "description" : "longname") + std::to_string(i % 10);
    if (words) text += ' ';
  }
  text.resize(length);
  return text;
}

TEST_F(WindowLayoutTest, EveryWindowFitsTheDesktopWithLongNamesAndDescriptions) {
  // Every name and description as long as its field holds: the windows
  // elide or wrap them and keep their buttons on a 1024 x 768 desktop.
  const QSize desktop(1024, 768);
  const std::string name = LongText(300, false);
  const std::string description = LongText(300, true);
  test::DatabaseBuilder builder = LongTextsDatabase(name, description, name);
  const auto window = MountedWindow(builder, desktop);
  window->show();

  std::vector<std::string> faults;
  const auto check = [&](QWidget& open, const std::string& where) {
    test::VisitEveryPage(open, [&](const std::string& page) {
      std::vector<std::string> found = test::FitFaults(open, desktop);
      for (const std::string& fault : test::LayoutFaults(open)) found.push_back(fault);
      for (const std::string& fault : found) faults.push_back(where + ", " + page + ": " + fault);
    });
  };
  check(*window, "main window");
  const std::set<int32_t> reached =
      VisitEveryWindowKind(*window, 1, 4, [&](TovaWindowBase& open, const TovaActiveEditor& entry) {
        const std::string kind = "kind " + std::to_string(entry.group) + " " + entry.displayName;
        check(open, kind);
        if (entry.group != 11) return;
        ForEachSettingsPage(open, [&](const std::string& page) { check(open, kind + " \"" + page + "\""); });
        // An ignore-list entry longer than the list takes: refused, with a
        // status text that names it.
        auto* ignoreName = open.findChild<QComboBox*>(QStringLiteral("IgnoreName"));
        auto* add = open.findChild<QPushButton*>(QStringLiteral("AddToIgnore"));
        ASSERT_TRUE(ignoreName != nullptr && add != nullptr);
        bool ignoreTried = false;
        ForEachSettingsPage(open, [&](const std::string& page) {
          if (page.find("Discovery") == std::string::npos || !add->isVisible()) return;
          ignoreTried = true;
          ignoreName->setEditText(QString::fromStdString(description));
          add->click();
          for (const std::string& fault : test::FitFaults(open, desktop)) {
            faults.push_back(kind + ", ignore entry: " + fault);
          }
        });
        EXPECT_TRUE(ignoreTried);
      });
  // The device, user and settings windows were among them.
  for (const int32_t kind : {1, 2, 11}) EXPECT_EQ(reached.count(kind), 1U) << kind;
  EXPECT_TRUE(test::VisitTheSetupWizard(*window, [&](TSetupWizard& wizard) {
    check(wizard, "set-up wizard");
    // Its pages' controls need 500 px; a sentence of a page on one line
    // would widen every page past 600.
    test::VisitEveryPage(wizard, [&](const std::string& page) {
      const int width = std::max(wizard.width(), wizard.minimumSizeHint().width());
      if (width > 600) faults.push_back("set-up wizard, " + page + ": " + std::to_string(width) + " px wide");
    });
  }));

  std::set<std::string> distinct(faults.begin(), faults.end());
  std::string all;
  for (const std::string& fault : distinct) all += fault + "\n";
  EXPECT_TRUE(distinct.empty()) << distinct.size() << " faults with long texts:\n" << all;
}

// The smallest desktop the console is laid out for, as the tests' screen
// is: every window opens where the console puts it (it does not leave its
// place to the window manager, which may put it anywhere), on the desktop,
// and stays there as long texts arrive.
TEST_F(WindowLayoutTest, EveryWindowOpensOnA1366By768DesktopAndStaysOnIt) {
  const QSize desktop(1366, 768);
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(QPoint(0, 0), desktop));
  const std::string name = LongText(300, false);
  const std::string description = LongText(300, true);
  test::DatabaseBuilder builder = LongTextsDatabase(name, description, name.substr(0, 63));
  const auto window = MountedWindow(builder, desktop);
  window->show();

  std::vector<std::string> faults;
  const QRect area(QPoint(0, 0), desktop);
  const auto onDesktop = [&](QWidget& open, const std::string& where) {
    QApplication::processEvents();
    if (!open.testAttribute(Qt::WA_Moved)) faults.push_back(where + ": left to the window manager to place");
    if (!area.contains(open.frameGeometry())) {
      const QRect frame = open.frameGeometry();
      faults.push_back(where + ": at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                       std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                       ", past the desktop's edge");
    }
    for (const std::string& fault : test::FitFaults(open, desktop)) faults.push_back(where + ": " + fault);
  };
  const std::set<int32_t> reached =
      VisitEveryWindowKind(*window, 1, 4, [&](TovaWindowBase& open, const TovaActiveEditor& entry) {
        const std::string kind = "kind " + std::to_string(entry.group) + " " + entry.displayName;
        onDesktop(open, kind + " as opened");
        if (entry.group != 17) return;
        // The domains window on the domain with the long name, with the
        // longest suffix its field takes: the window keeps its width, its
        // buttons whole.
        auto* suffix = open.findChild<QLineEdit*>(QStringLiteral("DomSuffix"));
        ASSERT_NE(suffix, nullptr);
        auto* tree = open.findChild<RowTreeView*>(QStringLiteral("DomView"));
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
        QModelIndex longDomain;
        std::function<void(const QModelIndex&)> find = [&](const QModelIndex& parent) {
          for (int row = 0; row < tree->model()->rowCount(parent) && !longDomain.isValid(); ++row) {
            const QModelIndex index = tree->model()->index(row, 0, parent);
            if (index.data().toString().startsWith(QStringLiteral("longname0"))) longDomain = index;
            find(index);
          }
        };
        find(QModelIndex());
        ASSERT_TRUE(longDomain.isValid());
        tree->setCurrentIndex(longDomain);
        QApplication::processEvents();
        const int width = open.width();
        suffix->setText(QString::fromStdString(LongText(63, false)));
        onDesktop(open, kind + " with a long suffix");
        // The window keeps its width and can still be made as narrow.
        if (open.width() != width || open.minimumSizeHint().width() > width) {
          faults.push_back(kind + ": the long name and suffix widen the window from " + std::to_string(width) + " to " +
                           std::to_string(open.width()) + " px (least " +
                           std::to_string(open.minimumSizeHint().width()) + ")");
        }
        // (The domain tree cuts the long domain name: its tooltip shows it.)
        for (const std::string& fault : test::LayoutFaults(open)) {
          if (fault.find("qv::RowTreeView 'DomView': row") == std::string::npos) {
            faults.push_back(kind + ", long suffix: " + fault);
          }
        }
        suffix->setText(QString());
      });
  EXPECT_EQ(reached.count(17), 1U);
  EXPECT_EQ(reached.count(13), 1U);

  std::set<std::string> distinct(faults.begin(), faults.end());
  std::string all;
  for (const std::string& fault : distinct) all += fault + "\n";
  EXPECT_TRUE(distinct.empty()) << distinct.size() << " faults on a 1366 x 768 desktop:\n" << all;
}

TEST_F(WindowLayoutTest, DialogsTheWindowsOpenFit) {
  const auto window = MountedForEveryWindow();
  window->show();
  std::vector<std::string> faults;
  const auto check = [&faults](QWidget& dialog, const std::string& name) {
    EXPECT_TRUE(dialog.isVisible()) << name;
    CheckEveryPage(dialog, name, faults);
    for (const std::string& fault : test::CellFaults(dialog)) faults.push_back(name + ": " + fault);
  };

  // The merge dialog lists pc-01 with its "Created: ... Last seen: ..."
  // lines.
  test::VisitTheWindowsDialogs(*window, check);

  std::set<std::string> distinct(faults.begin(), faults.end());
  std::string all;
  for (const std::string& fault : distinct) all += fault + "\n";
  EXPECT_TRUE(distinct.empty()) << distinct.size() << " layout faults:\n" << all;
}

}  // namespace
}  // namespace qv
