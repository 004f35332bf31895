// The parameter dialog of the network search's actions: each mode's controls,
// Browse through the folder picker (copy) and the open-file dialog (create
// process), a cancelled picker leaving "Target", the list's values, and only
// "Ok" accepting.
#include "console/tools/qt/select_data_dialog.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "tests/support/console_service_fakes.h"

namespace qv {
namespace {

TEST(SelectDataDialog, ModesShowTheirControls) {
  const struct {
    int mode;
    const char* caption;
    bool source;
    bool target;
    bool list;
  } cases[] = {
      {1, "Copy file. Select filename to copy to", true, true, false},
      {2, "SelectData", false, true, false},
      {3, "SelectData", false, false, true},
      {5, "Select new startup type", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TSelectData dialog(nullptr, c.mode);
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption);
    EXPECT_EQ(!dialog.Source().isHidden(), c.source);
    EXPECT_EQ(!dialog.Target().isHidden(), c.target);
    EXPECT_EQ(!dialog.ButtonBrowse().isHidden(), c.target);
    EXPECT_EQ(!dialog.SelectBox().isHidden(), c.list);
  }
  TSelectData priority(nullptr, 3);
  ASSERT_NE(priority.SelectedChoice(), nullptr);
  EXPECT_EQ(priority.SelectedChoice()->text, "Normal");
  priority.SelectBox().setCurrentIndex(1);
  EXPECT_EQ(priority.SelectedChoice()->value, 16384);
  TSelectData startup(nullptr, 5);
  EXPECT_EQ(startup.SelectedChoice()->text, "Manual");
  EXPECT_TRUE(TSelectData(nullptr, 1).Source().isReadOnly());
}

TEST(SelectDataDialog, BrowseFillsTargetFromTheRightPicker) {
  test::RecordingFileDialogs files;
  files.folderAnswer = "/srv/copies";
  files.openAnswer = "C:\\tools\\run.exe";
  TSelectData copy(&files, 1);
  copy.ButtonBrowse().click();
  EXPECT_EQ(copy.Target().text(), "/srv/copies");
  TSelectData create(&files, 2);
  create.ButtonBrowse().click();
  EXPECT_EQ(create.Target().text(), "C:\\tools\\run.exe");
  ASSERT_EQ(files.asked.size(), 2u);
  EXPECT_EQ(files.asked[0], "Select target directory|");
  EXPECT_EQ(files.asked[1], "Select program to execute|Applications|*.exe;*.com|Batch files|*.bat|All filetypes|*.*");

  files.folderAnswer.reset();
  copy.ButtonBrowse().click();
  EXPECT_EQ(copy.Target().text(), "/srv/copies") << "a cancelled picker leaves Target";
}

TEST(SelectDataDialog, OnlyOkAccepts) {
  TSelectData dialog(nullptr, 2);
  const struct {
    const char* what;
    std::function<void()> act;
    int result;
  } cases[] = {
      {"Enter", [&] { QTest::keyClick(&dialog.Target(), Qt::Key_Return); }, QDialog::Rejected},
      {"Escape", [&] { QTest::keyClick(&dialog.Target(), Qt::Key_Escape); }, QDialog::Rejected},
      {"Ok", [&] { dialog.ButtonOk().click(); }, QDialog::Accepted},
  };
  for (const auto& c : cases) {
    QTimer::singleShot(0, &dialog, c.act);
    EXPECT_EQ(dialog.exec(), c.result) << c.what;
  }
}

}  // namespace
}  // namespace qv
