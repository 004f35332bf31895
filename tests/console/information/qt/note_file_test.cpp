// The device and user windows read "Notes.rtf" only as a regular file of a
// note's size: a file larger than a note, a named pipe or a link is not
// read (the window opens at once), the Notes page says why, the editor is
// read-only, and Apply leaves the file as it is.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QStackedWidget>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/tova_core.h"
#include "console/information/device_note.h"
#include "console/information/device_pages.h"
#include "console/information/node_commits.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/note_pane.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/user_pages.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kNoteDevice = 1;
constexpr uint32_t kNoteUser = 50;

class NoteFileTest : public test::DeviceDatabaseFixture {
 protected:
  NoteFileTest() {
    builder.AddNode(test::MakeNode(kNoteDevice, "pc-01", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(kNoteUser, "anna", 0, 0xFFFE));
    builder.settings.engineOptions |= kEngineOptionPerNodeFolders;
    WriteDatabase();
    Mount();
    LoadServiceSettings();
    bundle = services.Bundle();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(1, TDeviceInfo::Factory(bundle, *settings));
    core->RegisterFactory(2, TUserInformation::Factory(bundle, *settings));
  }
  ~NoteFileTest() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  InformationWindow& Window(int32_t group) {
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == group) return *dynamic_cast<InformationWindow*>(entry->window);
    }
    throw std::runtime_error("no window");
  }

  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
};

TEST_F(NoteFileTest, ANoteThatIsNoRegularFileOfANotesSizeIsNotReadAndKept) {
  const fs::path outside = folder.Path() / "secret.rtf";
  std::ofstream(outside) << "{\\rtf1 secret\\par}";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string reason;  // part of the hint after kNoteNotReadText
  };
  const std::vector<Case> cases = {
      {"larger than a note",
       [](const fs::path& file) {
         std::ofstream(file).close();
         fs::resize_file(file, kMaxNoteBytes + 1);  // sparse: nothing to write
       },
       "more than the " + std::to_string(kMaxNoteBytes) + " allowed"},
      {"a named pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is a named pipe, not a file"},
      {"a link", [&outside](const fs::path& file) { fs::create_symlink(outside, file); }, "it is a symbolic link, which is not followed here"},
  };
  struct Kind {
    int32_t group;
    uint32_t id;
    int32_t notesPage;
    int32_t settingsPage;
  };
  const std::vector<Kind> kinds = {{1, kNoteDevice, kDevicePageNotes, kDevicePageSettings},
                                   {2, kNoteUser, kUserPageNotes, kUserPageSettings}};
  for (const Kind& kind : kinds) {
    const DynamicData& record = *settings->Model()->FindNode(nullptr, kind.id, kind.group == 2);
    const fs::path noteFolder = settings->NodeFolder(&record);
    fs::create_directories(noteFolder);
    const fs::path file = noteFolder / kNoteFileName;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " in group " + std::to_string(kind.group));
      fs::remove(file);
      c.make(file);
      const fs::file_status before = fs::symlink_status(file);
      ASSERT_EQ(core->Dispatch(kind.group, {kind.group, 1, static_cast<int32_t>(kind.id), 0}), 1);
      InformationWindow& window = Window(kind.group);
      ASSERT_TRUE(window.SelectPage(kind.notesPage));
      auto* shown = window.Pages().currentWidget()->findChild<NotePane*>();
      ASSERT_NE(shown, nullptr);
      NotePane& pane = *shown;
      const std::string hint = pane.Hint().text().toStdString();
      EXPECT_EQ(hint.rfind(kNoteNotReadText, 0), 0u) << hint;
      EXPECT_NE(hint.find(c.reason), std::string::npos) << hint;
      EXPECT_TRUE(pane.Notes().isReadOnly());
      EXPECT_TRUE(pane.Notes().toPlainText().isEmpty());

      // Apply (with another change) leaves the file as it is.
      ASSERT_TRUE(window.SelectPage(kind.settingsPage));
      auto* ignore = window.Pages().currentWidget()->findChild<QCheckBox*>(QStringLiteral("IgnoreDevice"));
      ASSERT_NE(ignore, nullptr);
      QTest::keyClick(ignore, Qt::Key_Space);
      QTest::mouseClick(&window.ApplyButton(), Qt::LeftButton);
      EXPECT_EQ(window.StatusText(2), kind.group == 1 ? kDeviceSettingsUpdated : kUserSettingsUpdated);
      const fs::file_status after = fs::symlink_status(file);
      EXPECT_EQ(after.type(), before.type());
      if (fs::is_regular_file(after)) EXPECT_EQ(fs::file_size(file), kMaxNoteBytes + 1);
      EXPECT_EQ(fs::file_size(outside), 18u) << "the linked file is untouched";
    }
  }
}

}  // namespace
}  // namespace qv
