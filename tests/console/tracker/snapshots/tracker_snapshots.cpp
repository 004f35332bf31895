#include "tests/console/tracker/snapshots/tracker_snapshots.h"

#include <memory>

#include <filesystem>
#include <string>

#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/tova_core.h"
#include "console/tracker/qt/tracker_window.h"
#include "platform/data_folder.h"
#include "tests/console/snapshot_database.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/stored_history.h"

namespace qv::test {

namespace {

TimeTag Ago(double days) { return TimeTag::FromRaw(TimeTag::Pack(DateTime(DateTime::Now().Value() - days))); }

// pc-a held 10.0.0.7, then 10.0.0.5; pc-b holds 10.0.0.5; srv-c another
// network's address.
bool WriteDatabase(const std::string& path) {
  DatabaseBuilder builder;
  builder.settings.scansPerformed = 40;
  builder.settings.firstScan = Ago(30).Decode().Value();
  builder.settings.lastScan = Ago(0.05).Decode().Value();
  builder.settings.lastScanTimeTag = Ago(0.05).Raw();
  builder.AddNode(MakeNode(1, "pc-a", 1, 0xFFFF));
  builder.AddNode(MakeNode(2, "pc-b", 1, 0xFFFF));
  builder.AddNode(MakeNode(3, "srv-c", 3, 0xFFFF));
  if (builder.Write(path) != 1) return false;
  StoredHistory a;
  a.identities = {IdentityHead(Ago(20), 0x0A000007)};
  a.liveIdentity = IdentityHead(Ago(4), 0x0A000005);
  StoredHistory b;
  b.liveIdentity = IdentityHead(Ago(3), 0x0A000005);
  StoredHistory c;
  c.liveIdentity = IdentityHead(Ago(3), 0xC0A80105);
  return StoreDeviceHistory(path, "pc-a", a).IsOk() && StoreDeviceHistory(path, "pc-b", b).IsOk() &&
         StoreDeviceHistory(path, "srv-c", c).IsOk();
}

}  // namespace

QPixmap TrackerSnapshot() {
  const std::string path = (DataFolder() / "tracker.ydb").string();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (!WriteDatabase(path)) return {};
  return SnapshotWindow(path, false, 5, "Address Tracker",
                        [](TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings) {
                          auto window = std::make_unique<TTrackIP>(entry, services, settings);
                          window->HandleOrder({5, 1, 0, 0});
                          window->Date().setDate(QtDatePicker::ToQDate(Ago(25).Decode()));
                          window->Address().setText(QStringLiteral("10.0.*.*"));
                          window->Button1Click();
                          window->RunToEnd();
                          return std::unique_ptr<QWidget>(std::move(window));
                        });
}

}  // namespace qv::test
