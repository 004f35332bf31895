#include "tests/console/domains/snapshots/domain_window_snapshots.h"

#include <memory>

#include <filesystem>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "console/domains/qt/domain_window.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "platform/data_folder.h"
#include "tests/console/snapshot_database.h"
#include "tests/mount/mount_fixture.h"

namespace qv::test {

namespace {

TimeTag Ago(double days) { return TimeTag::FromRaw(TimeTag::Pack(DateTime(DateTime::Now().Value() - days))); }

// [default] and [local users], "lab" (custom), "home" and "shop"
// (workgroups) with a few members, "home" with a day of hourly counts.
bool WriteDatabase(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  DatabaseBuilder builder;
  builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  builder.settings.scansPerformed = 30;
  builder.settings.lastScanTimeTag = Ago(0.05).Raw();
  DomainWorkGroup lab("lab", 3, nullptr);
  lab.flags |= kDwgUserDefined;
  lab.SetCustomSuffix("lab.example");
  builder.AddDomain(lab);
  DomainWorkGroup home("home", 5, nullptr);
  home.SetDnsSuffix("home.example");
  home.scanCount = 412;
  home.recordCount = 96;
  home.auditCount = 37;
  home.secondsOnline = 86400 * 9;
  home.secondsOffline = 86400;
  home.lastSeen = Ago(0.05);
  home.optionsA |= kDwgOptionAudit;
  home.serverAuditSelection = 0x01FF;
  home.auditSelection = 0x0007;
  for (int h = 0; h < 24; ++h) {
    home.computerStats.hourlyMin[h] = static_cast<uint16_t>(2 + (h >= 8 && h < 18 ? 6 : 0));
    home.computerStats.hourlyMax[h] = static_cast<uint16_t>(4 + (h >= 8 && h < 18 ? 9 : 0));
  }
  home.computerStats.todayMin = 3;
  home.computerStats.todayMax = 12;
  builder.AddDomain(home);
  builder.AddDomain(DomainWorkGroup("shop", 7, nullptr));
  const struct {
    uint32_t id;
    const char* name;
    uint8_t type;
    uint16_t domain;
    uint16_t ping;
  } nodes[] = {{1, "pc-home-01", 1, 5, 1},     {2, "pc-home-02", 2, 5, 0x8001}, {3, "srv-home", 3, 5, 1},
               {4, "printer", 12, 5, 1},       {5, "lab-bench", 1, 3, 1},       {6, "till-01", 1, 7, 0x8001},
               {7, "anna", 0, 0xFFFE, 1},      {8, "bert", 0, 5, 0x8001}};
  for (const auto& n : nodes) {
    DynamicData node = MakeNode(n.id, n.name, n.type, n.domain);
    node.basic.pingResult = n.ping;
    node.firstSeen = Ago(20);
    node.lastSeen = Ago(0.05);
    builder.AddNode(node);
  }
  return builder.Write(path) == 1;
}

}  // namespace

QPixmap DomainWindowSnapshot(DomainSnapshotPage page) {
  const std::string path =
      (DataFolder() / ("domains-window-" + std::to_string(static_cast<int>(page)) + ".ydb")).string();
  if (!WriteDatabase(path)) return {};
  // A console that may change the database: the settings pages are enabled.
  return SnapshotWindow(path, true, 17, "Domains",
                        [page](TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings) {
                          auto window = std::make_unique<TDomainGUI>(entry, services, settings);
                          window->HandleOrder({17, 1, 5, 0});
                          if (page == DomainSnapshotPage::kMembers) window->SelectPage(TDomainGUI::kMembers);
                          if (page == DomainSnapshotPage::kAudit) window->SelectPage(TDomainGUI::kAudit);
                          return std::unique_ptr<QWidget>(std::move(window));
                        });
}

}  // namespace qv::test
