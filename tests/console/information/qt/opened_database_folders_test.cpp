// After File > Open of another database than the one the service settings
// name, the device and user windows find every per-device and per-user
// file below the opened database's folder: the Details folder, the graphs,
// the note read, the note written and the user's folder rows. The service
// settings keep naming the first database, whose folder stays untouched.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/rtf_document.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/tova_core.h"
#include "console/information/device_note.h"
#include "console/information/device_pages.h"
#include "console/information/qt/device_details_page.h"
#include "console/information/qt/device_graphs_page.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/device_notes_page.h"
#include "console/information/qt/note_pane.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/qt/user_overview_page.h"
#include "console/information/qt/user_settings_pages.h"
#include "console/information/user_pages.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/statistics_bytes.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBranchUser = 50;
// A user without the option of its own event log.
constexpr uint32_t kPlainUser = 51;

class OpenedDatabaseFoldersTest : public test::DeviceDatabaseFixture {
 protected:
  OpenedDatabaseFoldersTest() {
    // The first database, which the service settings name.
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
    builder.settings.engineOptions |= kEngineOptionPerNodeFolders;
    WriteDatabase();
    Mount();
    LoadServiceSettings();
  }
  void SetUp() override {
    // The other one, in a folder of its own.
    test::DatabaseBuilder branch;
    branch.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
    branch.settings.engineOptions |= kEngineOptionPerNodeFolders;
    branch.settings.scansPerformed = 10;
    DynamicData device = test::MakeNode(1, "pc-07", 1, 0xFFFF);
    device.optionsB |= kDdOptionBGraphs;
    branch.AddNode(device);
    DynamicData user = test::MakeNode(kBranchUser, "anna", 0, 0xFFFE);
    user.optionsB |= kDdOptionBDeviceLog;
    branch.AddNode(user);
    DynamicData plain = test::MakeNode(kPlainUser, "bert", 0, 0xFFFE);
    plain.optionsB &= ~kDdOptionBDeviceLog;
    branch.AddNode(plain);
    ASSERT_EQ(branch.Write(BranchDb()), 1);
    deviceFolder = other.Path() / "Devices" / "pc-07";
    fs::create_directories(deviceFolder);
    std::ofstream(deviceFolder / "Ping.ys3", std::ios::binary) << test::StatisticsBytes(1, test::Day(10).Decode());
    RtfDocument note;
    note.paragraphs.push_back(RtfParagraph{{RtfRun{"Rack 9", false, false, false}}});
    std::ofstream(deviceFolder / kNoteFileName, std::ios::binary) << WriteRtf(note);

    // File > Open: the first database goes, the other is mounted, and the
    // service settings are read again (they still name the first).
    settings->UnmountDatabase();
    settings->MountDatabase(BranchDb());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      settings->Poll(false);
      if (settings->IsMounted() && !settings->Mount().IsMountPending()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(settings->IsMounted());
    ASSERT_EQ(settings->Model()->location.databasePath, BranchDb());
    LoadServiceSettings();

    bundle = services.Bundle();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(1, TDeviceInfo::Factory(bundle, *settings));
    core->RegisterFactory(2, TUserInformation::Factory(bundle, *settings));
  }
  ~OpenedDatabaseFoldersTest() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::string BranchDb() const { return (other.Path() / "branch.ydb").string(); }
  template <typename W>
  W& Window(int32_t group) {
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == group) return *dynamic_cast<W*>(entry->window);
    }
    throw std::runtime_error("no window");
  }
  // The rows of a group of a page's list, "key=value".
  static std::vector<std::string> GroupRows(const QAbstractItemModel& rows, const QString& caption) {
    std::vector<std::string> found;
    for (int r = 0; r < rows.rowCount(); ++r) {
      const QModelIndex group = rows.index(r, 0);
      if (group.data().toString() != caption) continue;
      for (int c = 0; c < rows.rowCount(group); ++c) {
        found.push_back(rows.index(c, 0, group).data().toString().toStdString() + "=" +
                        rows.index(c, 1, group).data().toString().toStdString());
      }
    }
    return found;
  }

  test::TempFolder other;
  fs::path deviceFolder;
  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

TEST_F(OpenedDatabaseFoldersTest, TheDeviceWindowReadsBelowTheOpenedDatabase) {
  ASSERT_EQ(core->Dispatch(1, {1, 1, 1, 0}), 1);
  auto& window = Window<TDeviceInfo>(1);

  ASSERT_TRUE(window.SelectPage(kDevicePageDetails));
  auto& details = *static_cast<DeviceDetailsPage*>(window.Page(kDevicePageDetails));
  const std::vector<std::string> logs = GroupRows(*details.View().model(), QStringLiteral("Per device logs"));
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.front(), "Folder=" + (deviceFolder / "").string());

  ASSERT_TRUE(window.SelectPage(kDevicePageGraphs));
  auto& graphs = *dynamic_cast<DeviceGraphsPage*>(window.Page(kDevicePageGraphs));
  EXPECT_EQ(graphs.Box(0).title().toStdString(), "Ping");

  ASSERT_TRUE(window.SelectPage(kDevicePageNotes));
  auto& notes = *dynamic_cast<DeviceNotesPage*>(window.Page(kDevicePageNotes));
  EXPECT_EQ(notes.Notes().toPlainText().toStdString(), "Rack 9");
  EXPECT_FALSE(fs::exists(home.Path() / "Devices")) << "nothing below the first database's folder";
}

TEST_F(OpenedDatabaseFoldersTest, TheUsersNoteIsWrittenBelowTheOpenedDatabase) {
  ASSERT_EQ(core->Dispatch(2, {2, 1, kBranchUser, 0}), 1);
  auto& window = Window<TUserInformation>(2);
  ASSERT_TRUE(window.SelectPage(kUserPageNotes));
  auto& notes = *dynamic_cast<UserNotesPage*>(window.Page(kUserPageNotes));
  ASSERT_TRUE(notes.Pane().Notes().isEnabled());
  QTest::keyClicks(&notes.Pane().Notes(), "Call back");
  QTest::mouseClick(&window.ApplyButton(), Qt::LeftButton);
  ASSERT_EQ(window.StatusText(2), kUserSettingsUpdated);

  std::vector<fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(other.Path())) {
    if (entry.path().filename() == kNoteFileName && entry.path().parent_path() != deviceFolder) {
      written.push_back(entry.path());
    }
  }
  ASSERT_EQ(written.size(), 1u) << "the user's note, below the opened database";
  EXPECT_EQ(written[0].parent_path().parent_path(), other.Path() / "Users");
  EXPECT_FALSE(fs::exists(home.Path() / "Users")) << "nothing below the first database's folder";

  // The overview names the same folder, found.
  ASSERT_TRUE(window.SelectPage(kUserPageOverview));
  auto& overview = *dynamic_cast<UserOverviewPage*>(window.Page(kUserPageOverview));
  const std::vector<std::string> logs = GroupRows(*overview.View().model(), QStringLiteral("Per user logs"));
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.front(), "Folder=" + (written[0].parent_path() / "").string());
}

// The note of a user without an event log of its own is kept in the
// user's folder all the same: the Notes page browses the per-user folder and
// the overview names that folder rather than "Disabled".
TEST_F(OpenedDatabaseFoldersTest, AUsersNoteFolderIsNamedWithoutTheUsersLogOption) {
  ASSERT_EQ(core->Dispatch(2, {2, 1, kPlainUser, 0}), 1);
  auto& window = Window<TUserInformation>(2);
  ASSERT_TRUE(window.SelectPage(kUserPageNotes));
  auto& notes = *dynamic_cast<UserNotesPage*>(window.Page(kUserPageNotes));
  auto* browse = notes.Pane().findChild<QToolButton*>(QStringLiteral("ToolButton3"));
  ASSERT_NE(browse, nullptr);
  EXPECT_EQ(browse->toolTip().toStdString(), "Browse the per-user folder");
  QTest::keyClicks(&notes.Pane().Notes(), "Call back");
  QTest::mouseClick(&window.ApplyButton(), Qt::LeftButton);
  ASSERT_EQ(window.StatusText(2), kUserSettingsUpdated);
  fs::path folder;
  for (const auto& entry : fs::recursive_directory_iterator(other.Path() / "Users")) {
    if (entry.path().filename() == kNoteFileName) folder = entry.path().parent_path();
  }
  ASSERT_FALSE(folder.empty()) << "the note is written";

  ASSERT_TRUE(window.SelectPage(kUserPageOverview));
  auto& overview = *dynamic_cast<UserOverviewPage*>(window.Page(kUserPageOverview));
  const std::vector<std::string> logs = GroupRows(*overview.View().model(), QStringLiteral("Per user logs"));
  ASSERT_GE(logs.size(), 2u) << (logs.empty() ? std::string() : logs.front());
  EXPECT_EQ(logs[0], "Folder=" + (folder / "").string());
  EXPECT_EQ(logs[1], "Note file=Notes.rtf");
}

}  // namespace
}  // namespace qv
