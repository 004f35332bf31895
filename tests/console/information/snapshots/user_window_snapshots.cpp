#include "tests/console/information/snapshots/user_window_snapshots.h"

#include <QCoreApplication>
#include <QDate>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "console/information/qt/merge_control.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/qt/user_timeline_page.h"
#include "console/information/user_pages.h"
#include "platform/data_folder.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/stored_history.h"

namespace qv::test {

namespace {

TimeTag Ago(double days, double hours = 0) {
  return TimeTag::FromRaw(TimeTag::Pack(DateTime(DateTime::Now().Value() - days - hours / 24)));
}

// anna (Anna Berg) of the directory domain corp.example: logged on to
// pc-lab-07 since two hours ago, earlier on pc-lab-03 and pc-lab-07.
bool WriteDatabase(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  DatabaseBuilder builder;
  builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  builder.settings.scansPerformed = 30;
  builder.settings.firstScan = Ago(20).Decode().Value();
  builder.settings.lastScan = Ago(0).Decode().Value();
  const TimeTag lastScan = Ago(0);
  builder.settings.lastScanTimeTag = lastScan.Raw();
  DomainWorkGroup corp("corp.example", 5, nullptr);
  corp.flags |= kDwgDirectoryEnabled;
  builder.AddDomain(corp);
  DynamicData pc7 = MakeNode(1, "pc-lab-07", 1, 0xFFFF);
  pc7.basic.pingResult = 0x1004;
  pc7.basic.loggedOnUserId = 50;
  pc7.basic.created = Ago(0, 2);
  pc7.basic.recorded = lastScan;
  builder.AddNode(pc7);
  DynamicData pc3 = MakeNode(2, "pc-lab-03", 1, 0xFFFF);
  pc3.basic.pingResult = 0x1004;
  builder.AddNode(pc3);
  builder.AddNode(MakeNode(3, "printer-2", 5, 0xFFFF));
  DynamicData anna = MakeNode(50, "anna", 0, 5);
  anna.SetDescription("Anna Berg");
  anna.flags |= kDdUserInDirectory;
  anna.optionsA |= kDdOptionDirectoryLookup;
  anna.devicesInUse = 1;
  anna.basic.watchCode = 2;
  anna.secondsOnline = 3600 * 30;
  anna.secondsOffline = 3600 * 5;
  anna.firstSeen = Ago(6);
  anna.lastSeen = Ago(0);
  anna.taskDeadline = Ago(1);
  anna.taskUserId = 51;
  builder.AddNode(anna);
  // Two earlier accounts of the same person: what the merge dialog offers.
  DynamicData bert = MakeNode(51, "aberg", 0, 5);
  bert.SetDescription("A. Berg");
  bert.firstSeen = Ago(40);
  bert.lastSeen = Ago(30);
  builder.AddNode(bert);
  DynamicData old = MakeNode(52, "anna.old", 0, 5);
  old.firstSeen = Ago(60);
  old.lastSeen = Ago(45);
  builder.AddNode(old);
  if (builder.Write(path) != 1) return false;
  return StoreUserHistory(path, "anna",
                          {UserHead(2, Ago(3, 9), Ago(3, 1), 50), UserHead(1, Ago(1, 9), Ago(1, 2), 50)}, {1, 2, 3})
      .IsOk();
}

// What the directory would give for anna.
int AnnaFromDirectory(EngineData&, const DomainWorkGroup&, const std::string&, DirectoryPerson& person, int32_t&) {
  person.fullName = "Anna Berg";
  person.firstName = "Anna";
  person.lastName = "Berg";
  person.loginName = "anna";
  person.principalName = "anna@corp.example";
  person.department = "Laboratory";
  person.title = "Technician";
  person.email = "anna@corp.example";
  person.telephone = "+49 30 1234 567";
  person.passwordRequired = true;
  person.lastLogin = DateTime::Now().Value() - 0.1;
  person.modified = DateTime::Now().Value() - 12;
  person.logonCount = 212;
  person.groups = "CN=Lab staff|CN=Printers";
  return 1;
}

}  // namespace

QPixmap UserWindowSnapshot(UserSnapshotPage page) {
  const std::string path =
      (DataFolder() / ("user-window-" + std::to_string(static_cast<int>(page)) + ".ydb")).string();
  if (!WriteDatabase(path)) return {};
  ClientSetupOptions options;
  options.servicePolling = false;
  ClientSetupData settings(nullptr, options);
  settings.MountDatabase(path);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    settings.Poll(false);
    if (!settings.Mount().IsMountPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  QPixmap picture;
  if (settings.IsMounted()) {
    static ConsoleServices services;  // nothing leaves the process
    TovaOrder record;
    TovaActiveEditor entry;
    entry.group = 2;
    entry.record = &record;
    entry.displayName = "User Information";
    {
      TUserInformation window(entry, services, settings);
      window.SetDirectoryLookup(AnnaFromDirectory);
      window.HandleOrder({2, 1, 50, 0});
      switch (page) {
        case UserSnapshotPage::kOverview: {
          // The overview counts what the timeline found.
          window.SelectPage(kUserPageTracking);
          window.SelectPage(kUserPageOverview);
          break;
        }
        case UserSnapshotPage::kUsage: window.SelectPage(kUserPageUsage); break;
        case UserSnapshotPage::kTracking: {
          window.SelectPage(kUserPageTracking);
          auto* tracking = static_cast<UserTrackingPage*>(window.Page(kUserPageTracking));
          tracking->From().setDate(QDate::currentDate().addDays(-7));
          break;
        }
        case UserSnapshotPage::kAccount: window.SelectPage(kUserPageDetails); break;
        case UserSnapshotPage::kSettings: window.SelectPage(kUserPageSettings); break;
        case UserSnapshotPage::kDeadline: window.SelectPage(kUserPageTaskDeadline); break;
        case UserSnapshotPage::kMonitors: window.SelectPage(kUserPageMonitors); break;
        case UserSnapshotPage::kMerge: break;
      }
      if (page == UserSnapshotPage::kMerge) {
        TMergeControl dialog(50, nullptr, *settings.Model(), nullptr, false);
        dialog.show();
        QCoreApplication::processEvents();
        picture = dialog.grab();
        dialog.hide();
      }
      if (page != UserSnapshotPage::kMerge) {
        window.show();
        QCoreApplication::processEvents();
        picture = window.grab();
        window.hide();
      }
    }
    record.TakeOrders();
  }
  settings.Shutdown(true);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return picture;
}

}  // namespace qv::test
