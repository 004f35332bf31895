// The console_snapshot scenarios of the logins, the lists, the mail server
// and the maker's service pages, drawn through the settings window.
#include <QCoreApplication>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/connectors/news_cache.h"
#include "common/records/engine_data_store.h"
#include "common/records/port_mappings.h"
#include "common/records/security_object.h"
#include "console/framework/client_setup_data.h"
#include "console/settings/qt/login_dialogs.h"
#include "console/settings/qt/settings_window.h"
#include "platform/clock.h"
#include "tests/console/settings/snapshots/settings_window_snapshots.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/snmpd_server.h"

namespace qv::test {
namespace {

SecurityObject Login(std::int32_t id, const std::string& user, const std::string& description, std::uint32_t flags) {
  SecurityObject login(id);
  login.SetUserNameUtf8(user);
  login.SetPasswordUtf8("secret");
  login.SetDescription(description);
  login.flags = flags;
  return login;
}

// Two logins, the first the engine's default (so pc-lab-07 and srv-files
// use it), the second disabled and not for SNMP.
void AddLogins(DatabaseBuilder& builder) {
  builder.AddLogin(Login(1, "CORP\\scanner", "Domain scan", 0));
  builder.AddLogin(Login(2, "snmp-ro", "", kLoginNotForWmi | kLoginDisabled));
  builder.settings.highestRecordId = 2;
  builder.settings.defaultLoginId = 1;
}

QWidget* SelectFirstLogin(TPreferences& window) {
  if (auto* items = window.PageStack().currentWidget()->findChild<QListWidget*>("SecItems")) items->setCurrentRow(0);
  return nullptr;
}

}  // namespace

QPixmap SecurityPagesSnapshot(const std::string& scenario) {
  SettingsSnapshotSetup setup;
  setup.serviceSettings = true;
  if (scenario == "settings-security") {
    setup.build = AddLogins;
    setup.act = SelectFirstLogin;
    return SettingsWindowSnapshot(1310, setup);
  }
  if (scenario == "login-editor") {
    setup.build = AddLogins;
    setup.act = [](TPreferences& window) -> QWidget* {
      SelectFirstLogin(window);
      QWidget* page = window.PageStack().currentWidget();
      if (auto* edit = page->findChild<QPushButton*>("SecEdit")) edit->click();
      return page->findChild<TEditLogin*>("EditLogin");
    };
    return SettingsWindowSnapshot(1310, setup);
  }
  if (scenario == "login-test") {
    // The tests' snmpd accepting the second login's user name as its
    // community, recorded as a device by its address.
    static SnmpdServer::Options options;
    options.community = "snmp-ro";
    static SnmpdServer agent(options);
    if (!agent.Start()) return {};
    setup.build = [](DatabaseBuilder& builder) {
      AddLogins(builder);
      builder.AddNode(MakeNode(3, agent.Agent(), 3, 0xFFFF));
    };
    setup.act = [](TPreferences& window) -> QWidget* {
      QWidget* page = window.PageStack().currentWidget();
      if (auto* items = page->findChild<QListWidget*>("SecItems")) items->setCurrentRow(1);
      auto* arrow = page->findChild<QToolButton*>("TestTargetsArrow");
      auto* targets = page->findChild<QListView*>("TestTargets");
      if (arrow == nullptr || targets == nullptr) return nullptr;
      arrow->click();
      const QModelIndexList found = targets->model()->match(targets->model()->index(0, 0), Qt::DisplayRole,
                                                            QString::fromStdString(agent.Agent()));
      if (found.isEmpty()) return nullptr;
      emit targets->activated(found.front());
      auto* test = page->findChild<TLoginTest*>("LoginTest");
      if (test == nullptr) return nullptr;
      test->show();
      test->TestWMI().setChecked(false);
      test->TestClick();
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (test->Run().Running() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return test;
    };
    return SettingsWindowSnapshot(1310, setup);
  }
  if (scenario == "settings-access") {
    setup.restricted = true;
    return SettingsWindowSnapshot(1304, setup);
  }
  if (scenario == "settings-ignore") {
    setup.build = [](DatabaseBuilder& builder) {
      PortMappings ignored(kPortMapIgnoredDevices);
      ignored.Add({1, "printer-hall", false, false}, false);
      ignored.Add({2, "Kiosk-03", false, false}, false);
      ignored.Add({3, "lab-scanner", false, false}, false);
      builder.AddPortBlock(ignored);
    };
    return SettingsWindowSnapshot(309, setup);
  }
  if (scenario == "settings-mail") return SettingsWindowSnapshot(1305, setup);
  if (scenario == "settings-about") return SettingsWindowSnapshot(101, setup);
  if (scenario == "settings-online") {
    const std::filesystem::path cache = NewsCacheFolder();
    std::filesystem::create_directories(cache);
    std::ofstream(cache / "kxsoftware.xml")
        << "<?xml version=\"1.0\"?><kxsoftware><Quorvantis><ReleaseNotes>_v7.21 Mail over TLS_v7.20 Access "
           "list compares names ignoring case</ReleaseNotes><News><Date>46000</Date><Headline>Version 7.21"
           "</Headline><Text>The mail page sends over TLS.</Text></News></Quorvantis></kxsoftware>";
    return SettingsWindowSnapshot(102, setup);
  }
  return {};
}

}  // namespace qv::test
