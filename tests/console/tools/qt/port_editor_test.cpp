// The TCP port editor window off screen: (21, 1) lists the table and is
// taken, the entry dialog edits through a stand-in for its modal loop, the
// list reselects its row, deletions ask first, a stuck editor leaves (21, 1)
// to a new one, and the Escape that cancels the dialog closes the dialog
// only.
#include "console/tools/qt/port_editor.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "console/framework/menu_mnemonics.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/send_check.h"
#include "console/tools/qt/port_editor_dialog.h"
#include "tests/console/tools/qt/tool_window_fixture.h"
#include "tests/support/qt/escape_drill.h"

namespace qv {
namespace {

class PortEditorTest : public test::ToolWindowFixture {
 protected:
  void AddPorts() {
    PortMappings block(kPortMapTcpPorts);
    block.Add({443, "https", false, false}, false);
    block.Add({22, "ssh", true, true}, false);
    block.Add({80, "http", true, false}, false);
    builder.AddPortBlock(block);
  }
  TTCPPortEditor* OpenEditor() {
    StartCore();
    core->RegisterFactory(21, TTCPPortEditor::Factory(bundle, *settings));
    EXPECT_EQ(Order(21, 1), 1);
    return Open<TTCPPortEditor>(21);
  }
  std::vector<std::string> Captions(TTCPPortEditor& editor) {
    std::vector<std::string> captions;
    QAbstractItemModel& model = *editor.List().model();
    for (int i = 0; i < model.rowCount(); ++i) captions.push_back(model.index(i, 0).data().toString().toStdString());
    return captions;
  }
  // The dialog's answer: fills it as `fill` says, then clicks Save (or
  // cancels when `save` is false); records what the dialog showed.
  void Answer(TTCPPortEditor& editor, std::function<void(TTCPPortEditorDialog&)> fill, bool save = true) {
    editor.SetDialogRunner([this, fill, save](TTCPPortEditorDialog& dialog) {
      numberEnabled = dialog.PortNumber().isEnabled();
      onlineShown = dialog.PortOnline().isVisibleTo(&dialog);
      fill(dialog);
      if (save) dialog.PortSaveClick();
      return dialog.result();
    });
  }
  bool numberEnabled = false;
  bool onlineShown = false;
};

TEST_F(PortEditorTest, EmptyTableShowsNoRowsAndEditStaysOff) {
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->StatusText(0), "0 ports");
  EXPECT_FALSE(editor->EditButton().isEnabled());
  EXPECT_EQ(Order(21, 1), 1) << "the open editor takes the next click";
  EXPECT_EQ(Count(21), 1u);
  EXPECT_EQ(Order(21, 2), 0);
}

TEST_F(PortEditorTest, ListSortsByPortAndShowsTheMarksOfTheSelectedRow) {
  AddPorts();
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Captions(*editor), (std::vector<std::string>{"22", "80", "443"}));
  EXPECT_EQ(editor->StatusText(0), "3 ports");
  ASSERT_TRUE(editor->SelectPort(22));
  EXPECT_TRUE(editor->EditButton().isEnabled());
  EXPECT_FALSE(editor->LockedLabel().isHidden());
  EXPECT_FALSE(editor->OnlineLabel().isHidden());
  ASSERT_TRUE(editor->SelectPort(443));
  EXPECT_TRUE(editor->LockedLabel().isHidden());
  EXPECT_TRUE(editor->OnlineLabel().isHidden());
}

TEST_F(PortEditorTest, EditKeepsThePortRenamesAndReselects) {
  AddPorts();
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->SelectPort(80));
  Answer(*editor, [](TTCPPortEditorDialog& dialog) {
    dialog.PortName().setText(QStringLiteral("web"));
    dialog.PortLocked().setChecked(true);
  });
  editor->EditPort(false);
  EXPECT_FALSE(numberEnabled) << "an existing entry keeps its port";
  EXPECT_TRUE(onlineShown);
  const PortMappingEntry stored = Model().PortTable(0)->FindKey(80);
  EXPECT_EQ(stored.name, "web");
  EXPECT_TRUE(stored.locked);
  EXPECT_FALSE(stored.definedOnline) << "a locked rename is no longer the service's";
  ASSERT_NE(editor->SelectedEntry(), nullptr);
  EXPECT_EQ(editor->SelectedEntry()->key, 80u) << "the row is selected again after the reload";
  EXPECT_EQ(Commits().size(), 1u);
}

// After Save the selection stays on the row saved: a new port is selected
// once it is listed, a renamed one however the list sorts it now. Before,
// a new port left the selection on the row that happened to be selected,
// and a row chosen by a click left "Edit" off (the click moves the current
// row before it selects it).
TEST_F(PortEditorTest, TheSavedRowStaysSelected) {
  AddPorts();
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  RowTreeView& list = editor->List();
  const auto selectedCaptions = [&list] {
    std::vector<std::string> captions;
    for (const QModelIndex& row : list.selectionModel()->selectedRows(0)) {
      captions.push_back(row.data().toString().toStdString());
    }
    return captions;
  };
  const auto clickRow = [&list](const QString& caption) {
    const QModelIndexList found = list.model()->match(list.model()->index(0, 0), Qt::DisplayRole, caption);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(found[0]).center());
  };
  QAction* newPort = nullptr;
  for (QAction* action : editor->findChildren<QAction*>()) {
    // The caption without its Alt+letter mark.
    if (WithoutMnemonic(action->text().toStdString()) == "New port" && newPort == nullptr) newPort = action;
  }
  ASSERT_NE(newPort, nullptr);

  // A new port, with another row selected.
  clickRow(QStringLiteral("22"));
  ASSERT_EQ(selectedCaptions(), std::vector<std::string>{"22"});
  Answer(*editor, [](TTCPPortEditorDialog& dialog) {
    dialog.PortNumber().setValue(8080);
    dialog.PortName().setText(QStringLiteral("proxy"));
  });
  newPort->trigger();
  EXPECT_EQ(selectedCaptions(), std::vector<std::string>{"8080"});
  ASSERT_NE(editor->SelectedEntry(), nullptr);
  EXPECT_EQ(editor->SelectedEntry()->key & 0xFFFF, 8080u);
  EXPECT_EQ(list.currentIndex().siblingAtColumn(0).data().toString(), "8080");

  // Sorted by name, a rename moves the row: the selection goes with it.
  emit list.header()->sectionClicked(1);
  ASSERT_EQ(Captions(*editor), (std::vector<std::string>{"80", "443", "8080", "22"}));
  clickRow(QStringLiteral("22"));
  ASSERT_EQ(selectedCaptions(), std::vector<std::string>{"22"});
  ASSERT_TRUE(editor->EditButton().isEnabled()) << "a click selects the row for editing";
  Answer(*editor, [](TTCPPortEditorDialog& dialog) { dialog.PortName().setText(QStringLiteral("aaa-shell")); });
  editor->EditButton().click();
  EXPECT_EQ(Model().PortTable(0)->FindKey(22).name, "aaa-shell");
  ASSERT_EQ(Captions(*editor).front(), "22");
  EXPECT_EQ(selectedCaptions(), std::vector<std::string>{"22"});

  // A cancelled new port changes nothing: the selection stays.
  Answer(*editor, [](TTCPPortEditorDialog&) {}, false);
  newPort->trigger();
  EXPECT_EQ(selectedCaptions(), std::vector<std::string>{"22"});
}

TEST_F(PortEditorTest, NewPortRefusalsKeepTheDialogOpen) {
  AddPorts();
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  Answer(*editor, [](TTCPPortEditorDialog& dialog) {
    dialog.PortNumber().setValue(443);
    dialog.PortName().setText(QStringLiteral("dup"));
  });
  editor->EditPort(true);
  EXPECT_TRUE(numberEnabled);
  Answer(*editor, [](TTCPPortEditorDialog& dialog) { dialog.PortNumber().setValue(8443); });
  editor->EditPort(true);
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_EQ(services.messages.shown[0].text, "The port number is already defined. Please select another port number");
  EXPECT_EQ(services.messages.shown[1].text, "Please set a name for the port");
  EXPECT_TRUE(Commits().empty());

  // The spin takes only what the table keeps.
  Answer(*editor, [](TTCPPortEditorDialog& dialog) {
    dialog.PortNumber().setValue(70000);
    QTest::keyClicks(&dialog.PortName(), QString(40, QLatin1Char('x')));
  });
  editor->EditPort(true);
  const PortMappingEntry stored = Model().PortTable(0)->FindKey(65534);
  EXPECT_EQ(stored.name, std::string(31, 'x'));
  EXPECT_EQ(Captions(*editor).size(), 4u);
}

// A new port typed as 0, "-5" or 99999999 and Save clicked with the mouse:
// nothing is stored, the range is said and the dialog stays open with what
// was typed; "0007" is port 7.
TEST_F(PortEditorTest, APortOutsideTheRangeTypedAndSavedByMouseStoresNothing) {
  AddPorts();
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  for (const QString& typed : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("99999999")}) {
    SCOPED_TRACE(typed.toStdString());
    QString said;
    QString standing;
    int result = -1;
    editor->SetDialogRunner([&](TTCPPortEditorDialog& dialog) {
      dialog.show();
      dialog.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
      auto& number = static_cast<NumberEdit&>(dialog.PortNumber());
      QObject::connect(&number, &NumberEdit::Refused, [&said](const QString& text) { said = text; });
      number.setFocus();
      number.selectAll();
      QTest::keyClicks(&number, typed);
      QTest::keyClicks(&dialog.PortName(), QStringLiteral("zero"));
      QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("PortSave")), Qt::LeftButton);
      result = dialog.result();
      standing = number.text();
      dialog.reject();
      return dialog.result();
    });
    editor->EditPort(true);
    EXPECT_EQ(said, QStringLiteral("Enter a value between 1 and 65534"));
    EXPECT_EQ(standing, typed);
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_TRUE(Commits().empty());
    EXPECT_EQ(Captions(*editor).size(), 3u);
  }
  editor->SetDialogRunner([](TTCPPortEditorDialog& dialog) {
    dialog.show();
    auto& number = static_cast<NumberEdit&>(dialog.PortNumber());
    number.setFocus();
    number.selectAll();
    QTest::keyClicks(&number, QStringLiteral("0007"));
    QTest::keyClicks(&dialog.PortName(), QStringLiteral("seven"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("PortSave")), Qt::LeftButton);
    return dialog.result();
  });
  editor->EditPort(true);
  EXPECT_EQ(Model().PortTable(0)->FindKey(7).name, "seven");
}

// The fault: a save the commit writer refused closed as if saved.
TEST_F(PortEditorTest, RefusedSaveIsShown) {
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  Answer(*editor, [](TTCPPortEditorDialog& dialog) {
    dialog.PortNumber().setValue(8080);
    dialog.PortName().setText(QStringLiteral("proxy"));
  });
  editor->EditPort(true);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, "Not committed: the write-access list of the database does not let '" +
                                                 Model().senderName + "' commit");
  EXPECT_EQ(Captions(*editor), (std::vector<std::string>{"8080"})) << "the model keeps the change";
  EXPECT_TRUE(settings->TakeCommitErrors().empty()) << "one box: the main window has nothing left to say";
}

// The fault: a save refused because the database was cut short showed
// "Not committed: error -5", and the main window a second box with the
// reason.
TEST_F(PortEditorTest, ASaveForADamagedDatabaseSaysWhyInOneBox) {
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  std::filesystem::resize_file(Db(), 1000);
  Answer(*editor, [](TTCPPortEditorDialog& dialog) {
    dialog.PortNumber().setValue(8080);
    dialog.PortName().setText(QStringLiteral("proxy"));
  });
  editor->EditPort(true);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  const std::string& text = services.messages.shown[0].text;
  EXPECT_EQ(text.rfind("Not committed: The database is damaged: '" + Db() + "'", 0), 0u) << text;
  EXPECT_TRUE(settings->TakeCommitErrors().empty());
}

TEST_F(PortEditorTest, HintStaysAwayRightAfterTheHelp) {
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  editor->ShowStatusHint();
  EXPECT_EQ(editor->StatusText(2), "Known ports");
  editor->Help1Click();
  EXPECT_EQ(editor->StatusText(2), "Launching the help file");
  editor->ShowStatusHint();
  EXPECT_EQ(editor->StatusText(2), "Launching the help file");
}

TEST_F(PortEditorTest, DeleteAsksFirstAndEmptiesTheList) {
  PortMappings block(kPortMapTcpPorts);
  block.Add({25, "smtp", false, false}, false);
  builder.AddPortBlock(block);
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->SelectPort(25));
  services.messages.answers.push_back(MessageResult::kNo);
  editor->DeleteSelectedPort();
  EXPECT_EQ(Captions(*editor).size(), 1u);
  services.messages.answers.push_back(MessageResult::kYes);
  editor->DeleteSelectedPort();
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_EQ(services.messages.shown[0].text, "25 (smtp)\r\n\r\nDo you really want to delete this port?");
  EXPECT_EQ(services.messages.shown[0].caption, "Confirm deletion");
  EXPECT_TRUE(Captions(*editor).empty());
  EXPECT_EQ(editor->StatusText(0), "0 ports");
  ASSERT_EQ(Commits().size(), 1u);
  EXPECT_EQ(Commits()[0].payload[4], 0) << "an empty name";
}

// The delete question is a modal box; while it is up the console may mount
// the database again: the selected entry lived in the table the mount
// replaced. The Yes that follows sends nothing and says why, whether the new
// mount takes changes or not.
TEST_F(PortEditorTest, ADeleteConfirmedAfterTheDatabaseWasMountedAgainSendsNothing) {
  PortMappings block(kPortMapTcpPorts);
  block.Add({25, "smtp", false, false}, false);
  builder.AddPortBlock(block);
  MountDatabase();
  LoadServiceSettings();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  struct Case {
    bool readOnly;
    const char* status;
  };
  for (const Case& c : {Case{false, kSendRefusedRemounted}, Case{true, kSendRefusedDenied}}) {
    SCOPED_TRACE(c.readOnly ? "mounted again read-only" : "mounted again");
    editor->Reload();
    ASSERT_TRUE(editor->SelectPort(25));
    services.messages.answers = {MessageResult::kYes};
    services.messages.whileShown = [this, c] { RewriteAndMountAgain(c.readOnly); };
    editor->DeleteSelectedPort();
    EXPECT_TRUE(Commits().empty()) << "nothing was sent";
    EXPECT_EQ(editor->StatusText(2), c.status);
  }
}

TEST_F(PortEditorTest, StuckEditorLeavesTheOrderToANewOne) {
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  editor->StickAction()->trigger();
  EXPECT_EQ(Order(21, 1), 1);
  EXPECT_EQ(Count(21), 2u);
  EXPECT_EQ(Open<TTCPPortEditor>(21, 0), editor);
}

// The entry dialog (its own modal loop) and the list's pop-up menu take the
// Escape that closes them; then Escape closes the editor. Before, the key
// release after the dialog closed the editor, or was refused once and the
// next "Close" with it.
TEST_F(PortEditorTest, EscapeClosesTheDialogOrTheMenuOnlyThenTheEditor) {
  AddPorts();
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  QAction* newPort = nullptr;
  for (QAction* action : editor->findChildren<QAction*>()) {
    if (action->iconText() == "New port") newPort = action;
  }
  ASSERT_NE(newPort, nullptr);
  test::ExpectEscapeClosesOnlyWhatOpens(*editor, [&] { newPort->trigger(); });
  ASSERT_TRUE(editor->SelectPort(80));
  const QRect row = editor->List().visualRect(editor->List().currentIndex());
  test::ExpectEscapeClosesOnlyWhatOpens(*editor, [&] {
    QTest::mouseClick(editor->windowHandle(), Qt::RightButton, {},
                      editor->List().viewport()->mapTo(editor, row.center()));
  });
  EXPECT_TRUE(Commits().empty());
  test::PressEscape(*editor);
  EXPECT_EQ(editor->Status(), -1);
}

TEST_F(PortEditorTest, AnOrderWithoutADatabaseClosesTheEditor) {
  MountDatabase();
  TTCPPortEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  settings->UnmountDatabase();
  for (int i = 0; i < 500 && settings->IsMounted(); ++i) {
    settings->Poll(false);
    QTest::qWait(2);
  }
  ASSERT_FALSE(settings->IsMounted());
  EXPECT_EQ(editor->HandleOrder({21, 1, 0, 0}), 1);
  EXPECT_EQ(editor->Status(), -1);
}

}  // namespace
}  // namespace qv
