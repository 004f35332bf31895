// The settings window's scenarios of console_snapshot: one page each over a
// database of its own written by the engine's writer, its service settings
// read from the scenario's registry store; "settings-restricted" a console
// the write-access list refuses, its "Advanced options" entry greyed.
//
// The pages of the logins, the lists, the mail server and the maker's
// service ("settings-security", "login-editor", "login-test",
// "settings-access", "settings-ignore", "settings-mail", "settings-about",
// "settings-online") each add what they show to the database and act on
// the window before it is drawn (a login selected, a dialog opened).
#pragma once

#include <QPixmap>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace qv {
class TPreferences;
}

namespace qv::test {

class DatabaseBuilder;

struct SettingsSnapshotSetup {
  bool restricted = false;
  // The service settings read (a console that may change the database).
  bool serviceSettings = false;
  // Adds to the scenario's database before it is written.
  std::function<void(DatabaseBuilder&)> build;
  // Acts on the window on its page; answers what to draw (null: the window).
  std::function<QWidget*(TPreferences&)> act;
};

QPixmap SettingsWindowSnapshot(int32_t tag, bool restricted = false);
QPixmap SettingsWindowSnapshot(int32_t tag, const SettingsSnapshotSetup& setup);
// One of the scenarios above by its name; a null picture for another name.
QPixmap SecurityPagesSnapshot(const std::string& scenario);

}  // namespace qv::test
