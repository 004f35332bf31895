// The dialogs the console's windows open, each reached as a user reaches it
// from a window the main window opened: the device window's merge dialog,
// the WMI browser's selection dialog (its "Edit" button), the login editor
// and login test over the settings window; and the set-up wizard.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/editors/qt/select_form.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/information/qt/merge_control.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "console/settings/qt/login_dialogs.h"
#include "console/setup/qt/setup_wizard.h"
#include "tests/support/qt/answer_next_dialog.h"

namespace qv::test {

// The visible open window of kind `group` after two ticks; null when none.
inline TovaWindowBase* OpenWindowOf(TQuorvantis& window, int32_t group) {
  window.Tick();
  window.Tick();
  for (TovaActiveEditor* entry : window.Core().OpenWindows()) {
    auto* open = dynamic_cast<TovaWindowBase*>(entry->window);
    if (entry->group == group && open != nullptr && open->isVisible()) return open;
  }
  return nullptr;
}

// Opens each dialog in turn over a database with the device 1 ("pc-01",
// seen before) and calls `visit` with it while it is up and its name
// ("merge dialog", "selection dialog", "login editor", "login test"); each
// is closed afterwards, with the window it sits on.
inline void VisitTheWindowsDialogs(TQuorvantis& window,
                                   const std::function<void(QWidget&, const std::string&)>& visit) {
  // The merge dialog of the device window. Its menu item is enabled only
  // once the service settings are read, which a test database does not
  // have: the window's merge seam runs it.
  window.Core().MainRecord().Post(1, 1, 2, 0);
  TovaWindowBase* device = OpenWindowOf(window, 1);
  ASSERT_NE(device, nullptr);
  bool mergeSeen = false;
  AnswerNextDialog<TMergeControl>([&](TMergeControl& dialog) {
    mergeSeen = true;
    EXPECT_GT(dialog.Choices().candidates.size(), 0U);
    visit(dialog, "merge dialog");
    dialog.reject();
  });
  (void)MergeDialogChooser(device, *window.Setup().Model(), nullptr, false)(2);
  EXPECT_TRUE(mergeSeen);
  device->close();

  // The selection dialog from the WMI browser's "Edit" button.
  auto* wmiItem = window.findChild<QAction*>(QStringLiteral("WMIbrowser1"));
  ASSERT_NE(wmiItem, nullptr);
  wmiItem->trigger();
  TovaWindowBase* browser = OpenWindowOf(window, 4);
  ASSERT_NE(browser, nullptr);
  QPushButton* edit = nullptr;
  for (QPushButton* button : browser->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Edit") && button->isVisible()) edit = button;
  }
  ASSERT_NE(edit, nullptr);
  bool selectSeen = false;
  AnswerNextDialog<TSelectForm>([&](TSelectForm& dialog) {
    selectSeen = true;
    visit(dialog, "selection dialog");
    dialog.reject();
  });
  edit->click();
  EXPECT_TRUE(selectSeen);
  browser->close();

  // The login editor and the login test over the settings window. The
  // security page's buttons are enabled only once the service settings are
  // read, which a test database does not have: the dialogs open over the
  // window as those buttons open them. (Choosing the pages one by one would
  // open the windows some of them order, which take the focus.)
  auto* settingsItem = window.findChild<QAction*>(QStringLiteral("Settings2"));
  ASSERT_NE(settingsItem, nullptr);
  settingsItem->trigger();
  TovaWindowBase* settings = OpenWindowOf(window, 11);
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(settings->Services().messages, nullptr);
  auto* editor = new TEditLogin(window.Setup(), *settings->Services().messages, std::nullopt, settings);
  editor->setAttribute(Qt::WA_DeleteOnClose);
  editor->open();
  visit(*editor, "login editor");
  editor->reject();
  auto* loginTest = new TLoginTest(window.Setup(), SystemClock(), {}, settings);
  loginTest->setAttribute(Qt::WA_DeleteOnClose);
  loginTest->Prepare("pc-01", -1);
  loginTest->open();
  visit(*loginTest, "login test");
  loginTest->reject();
  QApplication::processEvents();
  settings->close();
}

// Opens the set-up wizard from its Help item, modal, and calls `visit` with
// it while it is up; it is cancelled afterwards. Answers whether it showed.
inline bool VisitTheSetupWizard(TQuorvantis& window, const std::function<void(TSetupWizard&)>& visit) {
  bool seen = false;
  AnswerNextDialog<TSetupWizard>([&](TSetupWizard& wizard) {
    seen = true;
    visit(wizard);
    wizard.reject();
  });
  auto* item = window.findChild<QAction*>(QStringLiteral("Setupwizard1"));
  EXPECT_NE(item, nullptr);
  if (item == nullptr) return false;
  item->trigger();
  window.Tick();
  window.Tick();
  return seen;
}

}  // namespace qv::test
