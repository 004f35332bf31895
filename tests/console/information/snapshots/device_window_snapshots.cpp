#include "tests/console/information/snapshots/device_window_snapshots.h"

#include <QCheckBox>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/description_head.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "console/information/device_pages.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/device_timeline_page.h"
#include "console/information/qt/device_form_page.h"
#include "platform/data_folder.h"
#include "tests/console/snapshot_database.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/audit_builder.h"
#include "tests/support/stored_audits.h"
#include "tests/support/statistics_bytes.h"
#include "tests/support/stored_history.h"

namespace qv::test {

namespace {

// `days` days and `hours` hours before now, as a TimeTag.
TimeTag Ago(double days, double hours = 0) {
  return TimeTag::FromRaw(TimeTag::Pack(DateTime(DateTime::Now().Value() - days - hours / 24)));
}

// pc-lab-07: a computer on anna's desk with three days of history (the user,
// the address and the memory changed) and two audits.
bool WriteDatabase(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  DatabaseBuilder builder;
  builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  builder.settings.scansPerformed = 30;
  builder.settings.firstScan = Ago(20).Decode().Value();
  builder.settings.lastScan = Ago(0, 1).Decode().Value();
  builder.settings.lastScanTimeTag = Ago(0, 1).Raw();
  DynamicData pc = MakeNode(1, "pc-lab-07", 1, 0xFFFF);
  SetHeadAndDescription(pc, "Lab|Front desk machine, second floor");  // the head an SNMP answer gives
  pc.processorMhz = 3200;
  pc.memoryInUseMb = 5800;
  pc.plus.diskTotalGb = 512;
  pc.diskInUseGb = 208;
  pc.plus.diskCount = 1;
  pc.secondsOnline = 86400 * 17;
  pc.secondsOffline = 3600 * 20;
  pc.firstSeen = Ago(3, 2);
  pc.lastSeen = Ago(0, 1);
  pc.lastAudit = Ago(1);
  pc.basic.hardwareBits = 0x2 | 0x20 | 0x40 | 0x80;  // USB, battery, antivirus, firewall
  pc.basic.openEvents = 1;
  builder.AddNode(pc);
  DynamicData anna = MakeNode(50, "anna", 0, 0xFFFE);
  anna.SetDescription("Anna Berg");
  anna.flags |= kDdUserInDirectory;
  builder.AddNode(anna);
  builder.AddNode(MakeNode(51, "bert", 0, 0xFFFE));
  if (builder.Write(path) != 1) return false;

  StoredHistory history;
  const auto state = [](TimeTag start, TimeTag end, uint16_t ping, uint32_t user) {
    DynamicDataBasic head = StateHead(start, end, ping, user);
    head.hardwareBits = 0x2 | 0x20 | 0x40 | 0x80;
    return head;
  };
  const auto identity = [](TimeTag start, uint32_t ipv4, uint32_t memory) {
    DynamicDataPlus head = IdentityHead(start, ipv4, memory);
    head.identity.objectId.Set(0x3C52820ABB07ull);
    head.identity.osVersion = 0xA000;
    head.identity.osBuild = 19045;
    head.identity.osLanguage = 0x0409;
    head.identity.productType = 1;
    head.identity.logicalProcessors = 8;
    head.identity.processors = 4;
    head.diskTotalGb = 512;
    head.diskCount = 1;
    return head;
  };
  history.states = {state(Ago(3, 2), Ago(2, 2), 0x1003, 51), state(Ago(2, 2), Ago(1, 2), 0x2005, 50)};
  history.identities = {identity(Ago(3, 2), 0x0A000A21, 8192), identity(Ago(2, 2), 0x0A000A21, 16384)};
  history.liveState = state(Ago(1, 2), Ago(1, 2), 0x1004, 50);
  history.liveState->openEvents = 1;
  history.liveIdentity = identity(Ago(1, 2), 0x0A000A37, 16384);
  if (!StoreDeviceHistory(path, "pc-lab-07", history).IsOk()) return false;

  auto older = MakeAudit(TimeTag::FromRaw(Ago(9).Raw()).DateTimeText().replace(10, 1, ""));
  auto newer = MakeAudit(TimeTag::FromRaw(Ago(1).Raw()).DateTimeText().replace(10, 1, ""));
  newer->head.totalMemoryMB = 16384;
  return StoreDeviceAudits(path, "pc-lab-07", {older.get(), newer.get()}).IsOk();
}

}  // namespace

QPixmap DeviceWindowSnapshot(DeviceSnapshotPage page) {
  // A database per scenario: the scenarios may run at once in one home.
  const std::string path =
      (DataFolder() / ("device-window-" + std::to_string(static_cast<int>(page)) + ".ydb")).string();
  if (!WriteDatabase(path)) return {};
  // The editing pages as a console that may change the database sees them:
  // the service's settings name this database.
  const bool changesAllowed = page >= DeviceSnapshotPage::kSettings;
  return SnapshotWindow(
      path, changesAllowed, 1, "Device Information",
      [page](TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings) {
        auto window = std::make_unique<TDeviceInfo>(entry, services, settings);
        window->HandleOrder({1, 1, 1, 0});
        std::error_code ignored;
        switch (page) {
          case DeviceSnapshotPage::kOverview: break;
          case DeviceSnapshotPage::kDetails: window->SelectPage(kDevicePageDetails); break;
          case DeviceSnapshotPage::kTimeline: window->SelectPage(kDevicePageUsage); break;
          case DeviceSnapshotPage::kTimelineDifferential: {
            window->SelectPage(kDevicePageUsage);
            auto* timeline = static_cast<DeviceTimelinePage*>(window->Page(kDevicePageUsage));
            timeline->Differential().click();
            break;
          }
          case DeviceSnapshotPage::kAudit: window->SelectPage(kDevicePageAudit); break;
          case DeviceSnapshotPage::kSettings: window->SelectPage(kDevicePageSettings); break;
          case DeviceSnapshotPage::kMonitoring: window->SelectPage(kDevicePageMonitoring); break;
          case DeviceSnapshotPage::kAdvanced: window->SelectPage(kDevicePageAdvanced); break;
          case DeviceSnapshotPage::kManagement: {
            window->SelectPage(kDevicePageManagement);
            auto* management = static_cast<DeviceFormPage*>(window->Page(kDevicePageManagement));
            management->Control<QDateEdit>("PurchaseDate")->setDate(QDate::currentDate());
            management->Control<QSpinBox>("GuaranteePeriod")->setValue(12);
            break;
          }
          case DeviceSnapshotPage::kGraphs: {
            // Per-device files on, for the database and the device: ping,
            // three processor series and memory over the last days.
            settings.ModelRef().store.engineOptions |= kEngineOptionPerNodeFolders;
            DynamicData* pc = settings.ModelRef().FindNode(nullptr, 1, false);
            pc->optionsB |= kDdOptionBGraphs;
            window->Information().EditDevice().optionsB |= kDdOptionBGraphs;
            const std::filesystem::path folder(settings.NodeFolder(pc));
            std::filesystem::create_directories(folder, ignored);
            const DateTime start(DateTime::Now().Value() - 5);
            std::ofstream(folder / "Ping.ys3", std::ios::binary) << StatisticsBytes(1, start);
            std::ofstream(folder / "CPU.ys3", std::ios::binary) << StatisticsBytes(3, start);
            std::ofstream(folder / "RAM.ys3", std::ios::binary) << StatisticsBytes(2, start);
            window->SelectPage(kDevicePageGraphs);
            break;
          }
          case DeviceSnapshotPage::kNotes: window->SelectPage(kDevicePageNotes); break;
          case DeviceSnapshotPage::kDeadline: window->SelectPage(kDevicePageTaskDeadline); break;
          case DeviceSnapshotPage::kMonitors: window->SelectPage(kDevicePageMonitors); break;
          case DeviceSnapshotPage::kNotifications: window->SelectPage(kDevicePageNotifications); break;
        }
        return std::unique_ptr<QWidget>(std::move(window));
      });
}

}  // namespace qv::test
