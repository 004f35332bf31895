// The settings window over the logins' test database (SecurityFixture),
// opened on a page by its order as the main window forwards it, with
// recording services (message boxes, shell, a manual clock).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "console/framework/tova_core.h"
#include "console/settings/qt/settings_window.h"
#include "tests/console/settings/security_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv::test {

class SettingsWindowFixture : public SecurityFixture {
 protected:
  ~SettingsWindowFixture() override {
    if (window != nullptr) {
      window->SetBusy(false);
      window->hide();
    }
  }

  // Opens the window (once) and selects the page of `tag` by its order.
  TPreferences& Open(int32_t tag) {
    if (window == nullptr) {
      entry.group = TPreferences::kKind;
      entry.record = &record;
      entry.mainRecord = &main;
      window = std::make_unique<TPreferences>(entry, services, *settings);
    }
    window->HandleOrder({TPreferences::kKind, tag, 0, 0});
    return *window;
  }

  // The window's 1-second refresh, once.
  static void TickRefresh(TPreferences& preferences) {
    auto* timer = preferences.findChild<QTimer*>(QStringLiteral("AutoUpdater"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  }

  // A widget of the page on show, by name.
  template <typename W>
  W* Find(const std::string& name) {
    return window->PageStack().currentWidget()->findChild<W*>(QString::fromStdString(name));
  }
  // Types into an editable combo box (a name box) as the user does.
  static void TypeInto(QComboBox& box, const QString& text) {
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), text);
  }
  // A dialog the page opened, by name.
  template <typename W>
  W* Dialog(const std::string& name) {
    return window->findChild<W*>(QString::fromStdString(name));
  }

  RecordingServices recording;
  ConsoleServices services = recording.Bundle();
  TovaOrder record;
  TovaOrder main;
  TovaActiveEditor entry;
  std::unique_ptr<TPreferences> window;
};

}  // namespace qv::test
