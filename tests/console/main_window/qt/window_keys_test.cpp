// The keys every window of the console answers, each window reached as a
// user reaches it (VisitEveryWindowKind) and the main window itself: every
// menu title and item has an Alt+letter no other item of its menu has, and
// F1 opens the window's help page; so does F1 in the dialogs the windows
// open (the merge dialog, the selection dialog, the login dialogs, the
// set-up wizard).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/editors/qt/monitor_editor_window.h"
#include "console/editors/qt/select_form.h"
#include "console/framework/menu_mnemonics.h"
#include "console/framework/qt/menu_keys.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/merge_control.h"
#include "console/main_window/qt/list_pages.h"
#include "console/main_window/qt/main_window_popup.h"
#include "console/settings/qt/login_dialogs.h"
#include "console/setup/qt/setup_wizard.h"
#include "console/tools/qt/ping_scan_window.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/console/main_window/qt/window_dialogs.h"
#include "tests/support/qt/answer_next_dialog.h"

namespace qv {
namespace {

class WindowKeysTest : public test::MainWindowFixture {
 protected:
  WindowKeysTest() : MainWindowFixture("window-keys-test") {
    programFinder = [](const std::string&) { return true; };
  }

  // The items of one menu bar or menu as they show: each needs a key of its
  // own. Submenus are opened (aboutToShow) and checked in turn.
  static void CheckItems(const QList<QAction*>& actions, const std::string& where, std::set<QMenu*>& seen,
                         std::vector<std::string>& faults) {
    std::map<char, std::string> keys;
    for (QAction* action : actions) {
      if (action->isSeparator() || !action->isVisible() || action->text().isEmpty()) continue;
      const std::string caption = action->text().toStdString();
      const char key = MnemonicOf(caption);
      if (key == '\0') {
        faults.push_back(where + " > \"" + caption + "\" has no Alt+letter");
      } else if (const auto [at, added] = keys.emplace(key, caption); !added) {
        faults.push_back(where + ": \"" + caption + "\" and \"" + at->second + "\" share Alt+" + std::string(1, key));
      }
      if (QMenu* sub = action->menu()) CheckMenu(*sub, where + " > " + WithoutMnemonic(caption), seen, faults);
    }
  }
  static void CheckMenu(QMenu& menu, const std::string& where, std::set<QMenu*>& seen,
                        std::vector<std::string>& faults) {
    if (!seen.insert(&menu).second) return;
    emit menu.aboutToShow();  // as the menu opens
    CheckItems(menu.actions(), where, seen, faults);
  }
  // Every menu bar of `window`, then its other menus (pop-up menus).
  static void CheckWindowMenus(QWidget& window, const std::string& name, std::vector<std::string>& faults,
                               std::set<QMenu*>& seen) {
    for (QMenuBar* bar : window.findChildren<QMenuBar*>()) CheckItems(bar->actions(), name, seen, faults);
    for (QMenu* menu : window.findChildren<QMenu*>()) {
      if (QtOwnMenu(*menu)) continue;  // a calendar's month list
      CheckMenu(*menu, name + " pop-up \"" + WithoutMnemonic(menu->title().toStdString()) + "\"", seen, faults);
    }
    // The right-click menus Qt builds from a widget's actions.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
      if (widget->contextMenuPolicy() != Qt::ActionsContextMenu || widget->actions().isEmpty()) continue;
      CheckItems(widget->actions(), name + " right-click menu of " + widget->metaObject()->className(), seen, faults);
    }
  }
  static std::string Faults(const std::vector<std::string>& faults) {
    std::set<std::string> distinct(faults.begin(), faults.end());
    std::string all;
    for (const std::string& fault : distinct) all += fault + "\n";
    return all;
  }

  // F1 pressed where the desktop sends it, in `window`: a help page opens.
  void ExpectF1OpensHelp(QWidget& window, const std::string& name) {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << name;
    const size_t before = services.shell.opened.size();
    if (QWindow* handle = window.windowHandle()) {
      QTest::keyClick(handle, Qt::Key_F1);
    } else {
      QTest::keyClick(&window, Qt::Key_F1);
    }
    // The main window's Help item posts its order: the next ticks run it.
    for (int tick = 0; tick < 2 && main_ != nullptr && services.shell.opened.size() == before; ++tick) main_->Tick();
    ASSERT_EQ(services.shell.opened.size(), before + 1) << name << ": F1 opened nothing";
    const std::string& page = services.shell.opened.back();
    EXPECT_NE(page.find("help"), std::string::npos) << name << ": " << page;
    EXPECT_EQ(page.substr(page.size() - 4), ".htm") << name << ": " << page;
  }
  void ActivateAndPressF1(QWidget& window, const std::string& name) { ExpectF1OpensHelp(window, name); }

  TQuorvantis* main_ = nullptr;
};

TEST_F(WindowKeysTest, EveryMenuItemOfEveryWindowHasAnAltLetterOfItsOwn) {
  const auto window = MountedForEveryWindow();
  window->show();
  std::vector<std::string> faults;
  std::set<QMenu*> seen;
  CheckWindowMenus(*window, "main window", faults, seen);
  // The lists' pop-up menu, prepared on a device row as it opens.
  window->MasterPanel().setCurrentIndex(1);
  window->Lists().PreparePopUp();
  CheckMenu(window->Lists().PopUp().Menu(), "main window, the lists' pop-up", seen, faults);

  VisitEveryWindowKind(*window, 2, 4, [&](TovaWindowBase& open, const TovaActiveEditor& entry) {
    CheckWindowMenus(open, "kind " + std::to_string(entry.group) + " " + entry.displayName, faults, seen);
  });
  EXPECT_TRUE(faults.empty()) << faults.size() << " menu key faults:\n" << Faults(faults);
}

TEST_F(WindowKeysTest, F1OpensTheHelpPageInEveryWindow) {
  const auto window = MountedForEveryWindow();
  main_ = window.get();
  window->show();
  ActivateAndPressF1(*window, "main window");
  std::set<int32_t> pressed;
  VisitEveryWindowKind(*window, 2, 4, [&](TovaWindowBase& open, const TovaActiveEditor& entry) {
    pressed.insert(entry.group);
    ActivateAndPressF1(open, "kind " + std::to_string(entry.group) + " " + entry.displayName);
  });
  EXPECT_GE(pressed.size(), 15u);
}

TEST_F(WindowKeysTest, F1OpensTheHelpPageInTheDialogs) {
  const auto window = MountedForEveryWindow();
  main_ = window.get();
  window->show();
  // Each dialog opens the help page of the window it sits on; the merge
  // dialog the device window's.
  test::VisitTheWindowsDialogs(*window, [&](QWidget& dialog, const std::string& name) {
    ActivateAndPressF1(dialog, name);
    if (name == "merge dialog" && !services.shell.opened.empty()) {
      EXPECT_NE(services.shell.opened.back().find("device"), std::string::npos) << services.shell.opened.back();
    }
  });

  // The set-up wizard, from its Help item: its own page.
  EXPECT_TRUE(test::VisitTheSetupWizard(*window, [&](TSetupWizard& wizard) {
    ExpectF1OpensHelp(wizard, "set-up wizard");
  }));
}

// A caption's key is a letter of its own ("&Apply"), not one shown behind
// it ("Apply (&1)"), which a user cannot guess.
bool OwnKey(const QString& caption) {
  const std::string text = caption.toStdString();
  return MnemonicOf(text) != '\0' && text.find(" (&") == std::string::npos;
}

// The items and buttons a user reaches often have a key of their own, and
// no two of a window's menu titles and buttons share a key: Alt+letter
// reaches one of them.
TEST_F(WindowKeysTest, ItemsAndButtonsHaveKeysOfTheirOwnThatNoOtherOfTheirWindowTakes) {
  const auto window = MountedForEveryWindow();
  window->show();
  std::vector<std::string> faults;
  std::set<QMenu*> seen;
  CheckWindowMenus(*window, "main window", faults, seen);
  const auto* notifications = window->findChild<QAction*>(QStringLiteral("Notifications1"));
  ASSERT_NE(notifications, nullptr);
  if (!OwnKey(notifications->text())) faults.push_back("Tools > " + notifications->text().toStdString());

  const auto action = [](QWidget& open, const char* caption) -> QAction* {
    for (QAction* item : open.findChildren<QAction*>()) {
      if (item->iconText() == QString::fromLatin1(caption) && item->menu() == nullptr) return item;
    }
    for (QMenu* menu : open.findChildren<QMenu*>()) {
      if (WithoutMnemonic(menu->title().toStdString()) == caption) return menu->menuAction();
    }
    return nullptr;
  };
  std::set<std::string> named;
  VisitEveryWindowKind(*window, 2, 4, [&](TovaWindowBase& open, const TovaActiveEditor& entry) {
    const std::string where = "kind " + std::to_string(entry.group) + " " + entry.displayName;
    CheckWindowMenus(open, where, faults, seen);
    std::vector<std::pair<std::string, QString>> own;  // what must have a key of its own
    if (dynamic_cast<TPingAndScan*>(&open) != nullptr) {
      named.insert("scan");
      for (const char* caption : {"Port editor", "Copy results"}) {
        QAction* item = action(open, caption);
        own.emplace_back(caption, item != nullptr ? item->text() : QString());
      }
      for (QMenu* menu : open.findChildren<QMenu*>()) {
        if (WithoutMnemonic(menu->title().toStdString()) == "Copy results") own.emplace_back("pop-up", menu->title());
      }
    }
    if (dynamic_cast<TMonitorEditor*>(&open) != nullptr) {
      named.insert("monitor editor");
      QAction* offline = action(open, "Include offline devices in Test list");
      own.emplace_back("Include offline devices in Test list", offline != nullptr ? offline->text() : QString());
      auto* types = open.findChild<QGroupBox*>(QStringLiteral("MonitorType"));
      EXPECT_NE(types, nullptr);
      if (types != nullptr) {
        for (QAbstractButton* type : types->findChildren<QAbstractButton*>()) {
          own.emplace_back(type->text().toStdString(), type->text());
        }
      }
    }
    if (dynamic_cast<TDeviceInfo*>(&open) != nullptr) {
      named.insert("device window");
      auto* apply = open.findChild<QAbstractButton*>(QStringLiteral("Apply"));
      own.emplace_back("Apply", apply != nullptr ? apply->text() : QString());
    }
    for (const auto& [what, caption] : own) {
      if (!OwnKey(caption)) {
        faults.push_back(where + ": \"" + what + "\" has no key of its own (" + caption.toStdString() + ")");
      }
    }
    // The menu titles and the buttons of the window share no key.
    std::map<char, std::string> keys;
    const auto take = [&](const QString& caption) {
      const std::string text = caption.toStdString();
      const char key = MnemonicOf(text);
      if (key == '\0') return;
      if (const auto [at, added] = keys.emplace(key, text); !added) {
        faults.push_back(where + ": \"" + text + "\" and \"" + at->second + "\" share Alt+" + std::string(1, key));
      }
    };
    for (QMenuBar* bar : open.findChildren<QMenuBar*>()) {
      for (QAction* title : bar->actions()) {
        if (title->isVisible() && !title->isSeparator()) take(title->text());
      }
    }
    // A wizard's or a tab's pages show one at a time: buttons of two pages
    // may share a key, but none shares one with a menu title, which stands
    // over every page.
    std::map<QWidget*, std::map<char, std::string>> perPage;
    for (QAbstractButton* button : open.findChildren<QAbstractButton*>()) {
      if (button->text().isEmpty() || qobject_cast<QMenuBar*>(button->parentWidget()) != nullptr) continue;
      const std::string text = button->text().toStdString();
      const char key = MnemonicOf(text);
      if (key == '\0') continue;
      if (const auto title = keys.find(key); title != keys.end()) {
        faults.push_back(where + ": \"" + text + "\" and \"" + title->second + "\" share Alt+" + std::string(1, key));
      }
      // The button's page: the child of a stack (a wizard's or a tab's
      // pages) it lies on, else the window.
      QWidget* page = button->parentWidget();
      while (page != nullptr && page->parentWidget() != nullptr && page->parentWidget() != &open &&
             qobject_cast<QStackedWidget*>(page->parentWidget()) == nullptr) {
        page = page->parentWidget();
      }
      if (const auto [at, added] = perPage[page].emplace(key, text); !added && at->second != text) {
        faults.push_back(where + ": \"" + text + "\" and \"" + at->second + "\" share Alt+" + std::string(1, key));
      }
    }
  });
  EXPECT_EQ(named, (std::set<std::string>{"device window", "monitor editor", "scan"}));
  EXPECT_TRUE(faults.empty()) << faults.size() << " key faults:\n" << Faults(faults);
}

}  // namespace
}  // namespace qv
