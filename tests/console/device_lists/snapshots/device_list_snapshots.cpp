#include "tests/console/device_lists/snapshots/device_list_snapshots.h"

#include <memory>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/model/engine_data.h"
#include "console/device_lists/qt/device_list_window.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "platform/data_folder.h"
#include "tests/console/device_lists/saved_list.h"
#include "tests/console/snapshot_database.h"
#include "tests/mount/mount_fixture.h"

namespace qv::test {

namespace {

TimeTag Ago(double days) { return TimeTag::FromRaw(TimeTag::Pack(DateTime(DateTime::Now().Value() - days))); }

// The user-defined domain {Lab} with two of the list's devices; a
// workgroup "home" with a device the list names too.
bool WriteDatabase(const std::string& path) {
  DatabaseBuilder builder;
  builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  builder.settings.scansPerformed = 12;
  builder.settings.lastScanTimeTag = Ago(0.05).Raw();
  DomainWorkGroup lab("{Lab}", 3, nullptr);
  lab.flags |= kDwgUserDefined;
  builder.AddDomain(lab);
  builder.AddDomain(DomainWorkGroup("home", 5, nullptr));
  const struct {
    uint32_t id;
    const char* name;
    uint8_t type;
    uint16_t domain;
  } nodes[] = {{1, "pc-lab-01", 1, 3}, {2, "pc-lab-02", 2, 3}, {3, "scope-04", 12, 5}};
  for (const auto& n : nodes) {
    DynamicData node = MakeNode(n.id, n.name, n.type, n.domain);
    node.basic.pingResult = 1;
    node.firstSeen = Ago(30);
    node.lastSeen = Ago(0.05);
    builder.AddNode(node);
  }
  return builder.Write(path) == 1;
}

bool WriteLists(const std::string& folder) {
  if (SaveXmlList(folder, "Lab", "Lab", "Bench machines of the lab", 1,
                  {{"pc-lab-01", "Bench 1", true},
                   {"pc-lab-02", "Bench 2 (laptop)", true, 2},
                   {"scope-04", "Oscilloscope", false, 12},
                   {"10.0.0.99", "Spare bench", true}}) != 1) {
    return false;
  }
  std::ofstream old(std::filesystem::path(folder) / "qv2_pc_old.txt", std::ios::binary);
  old << "[Quorvantis device List] = old\r\n?pc-old-01 = reception\r\n?pc-old-02 = stock room\r\n";
  return static_cast<bool>(old);
}

}  // namespace

QPixmap DeviceListEditorSnapshot() {
  // The database and its lists in a folder of their own, cleared first.
  const std::filesystem::path folder = DataFolder() / "device-list-editor";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  const std::string path = (folder / "lab.ydb").string();
  if (!WriteDatabase(path) || !WriteLists(folder.string())) return {};
  const QPixmap picture = SnapshotWindow(
      path, true, 20, "Device List Editor",
      [](TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings) {
        auto window = std::make_unique<TDeviceListUI>(entry, services, settings);
        window->HandleOrder({20, 1, 0, 0});
        window->SelectDevice("pc-lab-02");
        return std::unique_ptr<QWidget>(std::move(window));
      });
  std::filesystem::remove_all(folder, ignored);
  return picture;
}

}  // namespace qv::test
