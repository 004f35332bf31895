#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QSize>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/model/engine_data.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/console_tools.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/information/detail_list.h"
#include "console/main_window/main_window_controls.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "platform/registry.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/temp_home.h"

namespace qv::test {

// A main window over a temporary home: its own machine-id file, the master
// and choice files in a temporary folder, no service polling, the set-up
// wizard and the automatic mount switched off in the console's key. The
// window's take-overs are collected in `lines`.
class MainWindowFixture : public ::testing::Test {
 protected:
  static constexpr const char* kConsoleKey = "\\Software\\KX Software\\Quorvantis Pro";

  explicit MainWindowFixture(const std::string& machineId) {
    std::ofstream(folder.Path() / "machine-id") << machineId << "\n";
    options.machineIdFile = folder.Path() / "machine-id";
    options.masterFolder = folder.Path();
    options.choiceFolder = folder.Path();
    options.servicePolling = false;
    Write("EnableSetupWizard", 0);
    Write("AutoMount", 0);
  }

  // Values under the console's key.
  void Write(const std::string& name, int32_t value) {
    Registry key;
    ASSERT_TRUE(key.OpenKey(kConsoleKey, true));
    ASSERT_TRUE(key.WriteInteger(name, value).Ok());
  }
  void Write(const std::string& name, const std::string& value) {
    Registry key;
    ASSERT_TRUE(key.OpenKey(kConsoleKey, true));
    ASSERT_TRUE(key.WriteString(name, value).Ok());
  }
  std::string ReadText(const std::string& name) {
    Registry key;
    std::string text;
    if (key.OpenKey(kConsoleKey, false)) key.ReadString(name, text);
    return text;
  }
  int32_t ReadNumber(const std::string& name) {
    Registry key;
    int32_t value = -1;
    if (key.OpenKey(kConsoleKey, false)) key.ReadInteger(name, value);
    return value;
  }

  // A column of the chooser's FieldMaster.xml.
  struct Field {
    int id, group, sort, width;
    const char* name;
  };
  // Writes the chooser's columns of the device and user lists.
  void WriteFieldMaster(const std::vector<Field>& devices, const std::vector<Field>& users) {
    std::ofstream xml(folder.Path() / "FieldMaster.xml");
    const auto locator = [&xml](const char* id, const std::vector<Field>& fields) {
      xml << "<Locator ID=\"" << id << "\">";
      for (const Field& f : fields) {
        xml << "<Field ID=\"" << f.id << "\" Group=\"" << f.group << "\" Sort=\"" << f.sort << "\" Width=\""
            << f.width << "\"><Name>" << f.name << "</Name></Field>";
      }
      xml << "</Locator>";
    };
    xml << R"(<?xml version="1.0"?><FieldMaster Version="1">)";
    locator("Devices", devices);
    locator("Users", users);
    xml << "</FieldMaster>";
  }

  // Makes `server` watched by the monitor 1 alone, with one open event.
  static void WatchByDiskMonitor(DynamicData& server) {
    server.optionsA |= kDdOptionMonitors;
    server.flags &= ~kDdInheritMonitors;
    server.monitorIds[0] = 1;
    server.basic.openEvents = 1;
  }
  // A database after `scansPerformed` cycles, the last one now: pc-01 (id 1,
  // as `editPc` leaves it) and srv-01 (id 2) watched by the disk monitor 1.
  // Callers add the rest.
  static void AddScannedServers(DatabaseBuilder& builder, uint32_t scansPerformed = 1,
                                const std::function<void(DynamicData&)>& editPc = {}) {
    builder.settings.scansPerformed = scansPerformed;
    builder.settings.lastScanTimeTag = TimeTag::Pack(DateTime::Now());
    builder.settings.eventsScanTimeTag = builder.settings.lastScanTimeTag;
    DynamicData pc = test::MakeNode(1, "pc-01", 1, 0xFFFF);
    if (editPc) editPc(pc);
    builder.AddNode(pc);
    DynamicData server = test::MakeNode(2, "srv-01", 3, 0xFFFF);
    WatchByDiskMonitor(server);
    builder.AddNode(server);
  }
  // Adds the disk monitor 1 "Disk C" and its one event "disk low" on the
  // node `source`, of the last scan.
  static void AddDiskMonitorEvent(DatabaseBuilder& builder, uint32_t source) {
    MonitorObject monitor;
    monitor.Image().id = 1;
    monitor.Image().kind = kMonitorKindDiskMemory;
    monitor.SetName("Disk C");
    builder.AddMonitor(monitor);
    builder.eventsRecord = EventsRecord({"disk low"}, builder.settings.lastScanTimeTag);
    std::memcpy(builder.eventsRecord.data() + 16 + 8, &source, 4);
  }

  // The database file `database` in the home folder.
  std::string Db() const { return (home.Path() / database).string(); }

  // A window whose take-overs land in `lines`, with `programFinder` (when
  // set) in place of the PATH lookup and its order timer stopped: the test
  // ticks.
  std::unique_ptr<TQuorvantis> Make(QSize screen = QSize(1920, 1080)) {
    auto window = std::make_unique<TQuorvantis>(options, &bundle, screen);
    window->takeOverLine = [this](const std::string& line) { lines.push_back(line); };
    if (programFinder) window->SetProgramFinder(programFinder);
    window->OrderTimer().stop();
    return window;
  }

  // Ticks the window until `done` holds after a tick (or 30 s pass: a
  // loaded two-core machine mounts slowly under the sanitizers).
  static bool TickUntil(TQuorvantis& window, const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
      window.Tick();
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // Ticks until the window took a mount over (or 30 s pass).
  bool TickUntilMounted(TQuorvantis& window) {
    return TickUntil(window, [this] { return !lines.empty(); });
  }
  // Posts the order that mounts the default database, ticks until the
  // window took it over and ticks once more for the views.
  void MountDefault(TQuorvantis& window) {
    window.Core().MainRecord().Post(0, 8, 0, 0);
    EXPECT_TRUE(TickUntilMounted(window)) << "the database did not mount";
    window.Tick();
  }

  // Writes `builder` as the default database, makes a window (placed on a
  // desktop of `screen`), mounts the database through it and ticks once
  // more: a console open on it.
  std::unique_ptr<TQuorvantis> MountedWindow(test::DatabaseBuilder& builder, QSize screen = QSize(1920, 1080)) {
    EXPECT_EQ(builder.Write(Db()), 1);
    Write("Defaultdatabase", Db());
    auto window = Make(screen);
    MountDefault(*window);
    window->Tick();
    return window;
  }

  // A console that may change its database, open on a server "pc-01" seen
  // once a while ago (so the merge dialog lists it with both dates), a user
  // "anna" and a disk monitor's event: every window and page can open.
  std::unique_ptr<TQuorvantis> MountedForEveryWindow(QSize screen = QSize(1920, 1080)) {
    test::DatabaseBuilder builder;
    builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
    AddScannedServers(builder, 1, [](DynamicData& pc) {
      pc.firstSeen = TimeTag::FromRaw(TimeTag::Pack(DateTime(45000.5)));
      pc.lastSeen = pc.firstSeen;
    });
    builder.AddNode(test::MakeNode(4, "anna", 0, 0xFFFE));
    AddDiskMonitorEvent(builder, 2);
    return MountedWindow(builder, screen);
  }

  // A console that may change its database, open on a record of every kind
  // a window lists and deletes: pc-01 (1), srv-01 (2) and the user anna
  // (4); the disk monitor "Disk C" (1, watching srv-01, with its event) and
  // the unused port monitors "Web ping" (2) and "Mail ping" (3); the
  // response "Page the admins" (5); the login "ops" (9); the user-defined
  // domains "lab" (3) and "shop" (7); the ports 80 (http) and 443 (https).
  std::unique_ptr<TQuorvantis> MountedWithRecordsOfEveryKind() {
    test::DatabaseBuilder builder;
    builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
    AddScannedServers(builder);
    builder.AddNode(test::MakeNode(4, "anna", 0, 0xFFFE));
    AddDiskMonitorEvent(builder, 2);
    for (const auto& [id, name] : {std::pair<int16_t, const char*>{2, "Web ping"}, {3, "Mail ping"}}) {
      MonitorObject monitor;
      monitor.Image().id = id;
      monitor.Image().kind = kMonitorKindPort;
      monitor.SetName(name);
      builder.AddMonitor(monitor);
    }
    builder.settings.highestMonitorId = 3;
    ResponseObject response;
    response.Image().id = 5;
    response.Image().kind = kResponseKindMail;
    response.SetName("Page the admins");
    builder.AddResponse(response);
    SecurityObject login(9);
    login.SetUserNameUtf8("ops");
    builder.AddLogin(login);
    for (const auto& [id, name] : {std::pair<int16_t, const char*>{3, "lab"}, {7, "shop"}}) {
      DomainWorkGroup domain(name, id, nullptr);
      domain.flags |= kDwgUserDefined;
      builder.AddDomain(domain);
    }
    PortMappings ports(kPortMapTcpPorts);
    ports.Add({80, "http", false, false}, false);
    ports.Add({443, "https", false, false}, false);
    builder.AddPortBlock(ports);
    auto window = MountedWindow(builder);
    AllowChanges(*window);
    return window;
  }

  // Reads the service settings of the mounted default database into
  // `window`'s model: a console that may change the database.
  void AllowChanges(TQuorvantis& window) {
    Registry key;
    EXPECT_TRUE(key.OpenKey(std::string(kConsoleKey) + "\\Service", true));
    EXPECT_TRUE(key.WriteString("DatabaseName", "Net").Ok());
    EXPECT_TRUE(key.WriteString("DatabaseDir", home.Path().string() + "/").Ok());
    key.CloseKey();
    auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
    EXPECT_GT(adapter->Run(false), 0);
    window.Setup().ModelRef().SetRegistrySettings(std::move(adapter));
    EXPECT_FALSE(window.Setup().IsChangeDenied());
  }

  // The open windows of kind `group`, as `Window`.
  template <typename Window>
  static std::vector<Window*> OpenWindowsOf(TQuorvantis& window, int32_t group) {
    std::vector<Window*> found;
    for (TovaActiveEditor* entry : window.Core().OpenWindows()) {
      if (entry->group == group) found.push_back(dynamic_cast<Window*>(entry->window));
    }
    return found;
  }

  // Opens every kind of window as a user reaches it: each enabled menu item
  // of the main window that posts an order of a kind, then the lists'
  // orders for the device `deviceId` and the user `userId`, a detail list,
  // the data analysis and the domain report. `visit` sees each window that
  // opened visible (with its entry) once; every window is closed after each
  // step. Answers the groups reached.
  static std::set<int32_t> VisitEveryWindowKind(
      TQuorvantis& window, uint32_t deviceId, uint32_t userId,
      const std::function<void(TovaWindowBase&, const TovaActiveEditor&)>& visit) {
    std::set<int32_t> reached;
    std::set<int32_t> seen;
    const auto visitNewWindows = [&] {
      window.Tick();
      window.Tick();
      for (TovaActiveEditor* entry : window.Core().OpenWindows()) {
        auto* open = dynamic_cast<TovaWindowBase*>(entry->window);
        if (open == nullptr || !seen.insert(entry->instance).second || !open->isVisible()) continue;
        reached.insert(entry->group);
        visit(*open, *entry);
      }
      for (TovaActiveEditor* entry : window.Core().OpenWindows()) {
        if (auto* open = dynamic_cast<TovaWindowBase*>(entry->window)) open->close();
      }
      window.Tick();
      window.Tick();
    };
    for (const MainWindowControl& control : MainWindowControls()) {
      if (*control.menu == '\0' || (control.tag >> 16) == 0) continue;
      auto* item = window.findChild<QAction*>(QString::fromLatin1(control.name));
      EXPECT_NE(item, nullptr) << control.name;
      if (item == nullptr || !item->isEnabled()) continue;
      item->trigger();
      visitNewWindows();
    }
    window.Core().MainRecord().Post(1, 1, deviceId, 0);
    visitNewWindows();
    window.Core().MainRecord().Post(2, 3, userId, 0);
    visitNewWindows();
    PostDetailedInformation(window.Core().MainRecord(), "Scan", std::string("<p>done</p>"), DateTime(46000));
    visitNewWindows();
    window.Core().MainRecord().Post(6, 4, 0, 0);
    visitNewWindows();
    window.Core().MainRecord().Post(16, 1, 0, 0);
    visitNewWindows();
    return reached;
  }

  test::TempHome home;
  test::TempFolder folder;
  test::RecordingServices services;
  ConsoleServices bundle = services.Bundle();
  ClientSetupOptions options;
  std::vector<std::string> lines;
  std::string database = "Net.ydb";
  ProgramFinder programFinder;
};

}  // namespace qv::test
