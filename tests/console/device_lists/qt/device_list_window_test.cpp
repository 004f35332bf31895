// The device list editor off screen, over a database mounted by the
// console's settings object and list files in the database's folder,
// opened and fed through the window-kind registry as the main window's
// drain would.
#include "console/device_lists/qt/device_list_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/device_type.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/tova_core.h"
#include "tests/console/device_lists/saved_list.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/handed_file.h"
#include "tests/support/temp_home.h"
#include "tests/support/qt/escape_drill.h"
#include "tests/support/qt/menu_bar_item.h"
#include "tests/support/qt/type_text.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class DeviceListWindowTest : public test::DeviceDatabaseFixture {
 protected:
  DeviceListWindowTest() {
    DomainWorkGroup lab("{lab}", 3, nullptr);
    lab.flags |= kDwgUserDefined;
    builder.AddDomain(lab);
    builder.AddNode(test::MakeNode(1, "pc1", 1, 3));
    bundle = services.Bundle();
  }
  ~DeviceListWindowTest() override {
    if (core) core->CloseAllWindows();
    core.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::string Folder() const { return home.Path().string(); }
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(home.Path() / name, std::ios::binary) << text;
  }
  // "Lab_QV.xml" for the domain "lab": pc1 (in the model), ghost (not).
  void WriteXmlList() {
    ASSERT_EQ(test::SaveXmlList(Folder(), "lab", "Lab", "Lab machines", 1, {{"PC1", "desk", true}, {"ghost", "", false, 2}}),
              1);
  }
  TDeviceListUI& Open(bool changesAllowed = true) {
    WriteDatabase();
    Mount();
    if (changesAllowed) LoadServiceSettings();
    core = std::make_unique<TovaCore>(nullptr);
    core->RegisterFactory(20, TDeviceListUI::Factory(bundle, *settings));
    EXPECT_EQ(core->Dispatch(20, {20, 1, 0, 0}), 1);
    for (TovaActiveEditor* entry : core->OpenWindows()) {
      if (entry->group == 20) window = dynamic_cast<TDeviceListUI*>(entry->window);
    }
    return *window;
  }
  std::vector<std::string> Captions(RowTree& tree) {
    std::vector<std::string> rows;
    for (const auto row : tree.AllRows()) rows.push_back(tree.Row(row)->caption);
    return rows;
  }
  DeviceListControl* ListNamed(const std::string& braced) {
    for (const auto& list : window->Editor().Lists()) {
      if (list->BracedListName() == braced) return list.get();
    }
    return nullptr;
  }
  std::vector<TovaOrderItem> Orders() { return window->Entry().record->TakeOrders(); }

  test::RecordingServices services;
  ConsoleServices bundle;
  std::unique_ptr<TovaCore> core;
  TDeviceListUI* window = nullptr;
};

TEST_F(DeviceListWindowTest, OrderOpensTheOverviewOfTheFolder) {
  WriteXmlList();
  WriteText("qv2_pc_old.txt", "[Quorvantis device List] = old\r\n?pc9 = first\r\n");
  WriteText("broken_QV.xml", "<not xml");
  TDeviceListUI& w = Open();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Pages().currentIndex(), TDeviceListUI::kOverview);
  EXPECT_EQ(Captions(w.ContentTree()), (std::vector<std::string>{"Lists", "{lab}", "Legacy", "{pc_old} (Computer)"}));
  EXPECT_EQ(w.StatusText(0), "2 lists");
  EXPECT_EQ(w.StatusText(1), "1 legacy lists");
  // The first list is selected and shown.
  EXPECT_EQ(w.ListDomain().text().toStdString(), "{lab}");
  EXPECT_EQ(w.ListName().text().toStdString(), "Lab");
  EXPECT_EQ(w.ListInformation().text().toStdString(), "Lab machines");
  EXPECT_TRUE(w.MetaInfo().isEnabled());
  EXPECT_TRUE(w.EditList().isEnabled());
  EXPECT_TRUE(w.NewDevice().isEnabled());
  EXPECT_EQ(Captions(w.DiscoveryTree()), (std::vector<std::string>{"PC1", "ghost"}));
  const auto rows = w.DiscoveryTree().AllRows();
  EXPECT_EQ((*w.DiscoveryTree().Row(rows[0])->strings)[1], "{lab}");
  EXPECT_EQ((*w.DiscoveryTree().Row(rows[1])->strings)[1], "");
  // A second order reloads the same window.
  EXPECT_EQ(core->Dispatch(20, {20, 1, 0, 0}), 1);
  EXPECT_EQ(core->OpenWindows().size(), 1u);
  EXPECT_EQ(core->Dispatch(20, {20, 2, 0, 0}), 0);
}

// The main menu's "Options" item of that caption.
QAction* DeviceListOption(QWidget& window, const char* caption) {
  return test::MenuBarItem(window, {"Options", caption});
}

// Whether the commands on a list are enabled: "Edit Device List" and
// "Delete Device List" of the menu and the pop-up, "Open file", "Edit",
// "Add device", "Edit device" and "Delete".
std::vector<bool> ListCommandStates(TDeviceListUI& w) {
  std::vector<bool> states;
  for (const char* caption : {"Edit Device List", "Delete Device List"}) {
    QAction* item = DeviceListOption(w, caption);
    states.push_back(item != nullptr && item->isEnabled());
  }
  auto* contents = w.findChild<RowTreeView*>("ContentList");
  for (QAction* item : contents != nullptr ? contents->actions() : QList<QAction*>{}) states.push_back(item->isEnabled());
  for (QWidget* button : std::initializer_list<QWidget*>{&w.EditList(), &w.NewDevice(), &w.EditDevice(), &w.DeleteDevice()}) {
    states.push_back(button->isEnabled());
  }
  return states;
}

TEST_F(DeviceListWindowTest, FolderWithoutListsShowsNothing) {
  TDeviceListUI& w = Open();
  EXPECT_EQ(w.ContentTree().Size(), 0u);
  EXPECT_EQ(w.StatusText(0), "0 lists");
  EXPECT_EQ(w.StatusText(1), "");
  EXPECT_TRUE(w.ListDomain().text().isEmpty() && w.ListName().text().isEmpty() &&
              w.ListInformation().text().isEmpty());
  EXPECT_FALSE(w.EditList().isEnabled());
  EXPECT_FALSE(w.MetaInfo().isEnabled());
  EXPECT_EQ(w.DiscoveryTree().Size(), 0u);
  // Nothing to edit, delete or open; a new list may be made.
  EXPECT_EQ(ListCommandStates(w), std::vector<bool>(9, false));
  ASSERT_NE(DeviceListOption(w, "New Device List"), nullptr);
  EXPECT_TRUE(DeviceListOption(w, "New Device List")->isEnabled());
  DeviceListOption(w, "Edit Device List")->trigger();
  EXPECT_EQ(w.Pages().currentIndex(), TDeviceListUI::kOverview);
}

// No command on a list is offered while a group row is chosen: the
// overview stays, the commands come back with a list row.
TEST_F(DeviceListWindowTest, ListCommandsAreOfferedOnlyWithAList) {
  const std::vector<bool> none(9, false);
  WriteXmlList();
  TDeviceListUI& w = Open();
  w.SelectDevice("PC1");
  EXPECT_EQ(ListCommandStates(w), std::vector<bool>(9, true));
  // The "Lists" group row: the overview stays, the commands go.
  auto* contents = w.findChild<RowTreeView*>("ContentList");
  ASSERT_NE(contents, nullptr);
  contents->setCurrentIndex(contents->model()->index(0, 0));
  EXPECT_EQ(w.ListDomain().text().toStdString(), "{lab}");
  EXPECT_EQ(ListCommandStates(w), none);
  DeviceListOption(w, "Delete Device List")->trigger();  // disabled: nothing asked
  EXPECT_TRUE(services.messages.shown.empty());
  contents->setCurrentIndex(contents->model()->index(0, 0, contents->model()->index(0, 0)));
  EXPECT_TRUE(w.EditList().isEnabled());
  EXPECT_TRUE(DeviceListOption(w, "Edit Device List")->isEnabled());
}

TEST_F(DeviceListWindowTest, SelectedDeviceShowsItsNotesAndOpensItsWindow) {
  WriteXmlList();
  TDeviceListUI& w = Open();
  Orders();
  w.SelectDevice("PC1");
  EXPECT_TRUE(w.EditDevice().isEnabled());
  EXPECT_TRUE(w.DeleteDevice().isEnabled());
  EXPECT_TRUE(w.Image1().isEnabled());
  EXPECT_EQ(w.LabelAddCondition().text().left(6).toStdString(), "Added ");
  EXPECT_EQ(w.LabelPreferred().text().toStdString(), "");
  w.DeviceInfoClick();
  const auto orders = Orders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].group, 1);
  EXPECT_EQ(orders[0].command, 1);
  EXPECT_EQ(orders[0].data, 1);
  w.SelectDevice("ghost");
  EXPECT_FALSE(w.Image1().isEnabled());
  EXPECT_EQ(w.LabelAddCondition().text().toStdString(), "Note: The device is not yet added to the database");
  EXPECT_EQ(w.LabelPreferred().text().toStdString(), "Preferred device type: " + DeviceTypeName(2));
  w.DeviceInfoClick();  // no object id: nothing posted
  EXPECT_TRUE(Orders().empty());
}

TEST_F(DeviceListWindowTest, ReadOnlyMountDisablesChanges) {
  WriteXmlList();
  TDeviceListUI& w = Open(false);
  EXPECT_TRUE(w.ChangesDenied());
  EXPECT_FALSE(w.EditList().isEnabled());
  EXPECT_FALSE(w.NewDevice().isEnabled());
  for (const char* caption : {"Edit Device List", "New Device List", "Delete Device List"}) {
    ASSERT_NE(DeviceListOption(w, caption), nullptr);
    EXPECT_FALSE(DeviceListOption(w, caption)->isEnabled()) << caption;
  }
  w.SelectDevice("PC1");
  EXPECT_FALSE(w.EditDevice().isEnabled());
  EXPECT_FALSE(w.DeleteDevice().isEnabled());
  w.EditDeviceList1Click();
  EXPECT_EQ(w.Pages().currentIndex(), TDeviceListUI::kOverview);
  w.ModifyDeviceClick(false);
  w.DeleteList1Click();
  EXPECT_TRUE(services.messages.shown.empty());
  EXPECT_TRUE(fs::exists(home.Path() / "Lab_QV.xml"));
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(&w.NewDevice(), &enter);
  EXPECT_EQ(w.StatusText(2), "[Read-only] | Add a device to this list");
}

TEST_F(DeviceListWindowTest, AddingADeviceAsksForTheTypeAndSaves) {
  WriteXmlList();
  TDeviceListUI& w = Open();
  int runs = 0;
  w.SetDialogRunner([&](TDeviceListInsertion& dialog) {
    ++runs;
    dialog.Button1Click();  // empty name
    dialog.ListDevice().setText("new-pc");
    dialog.Button1Click();  // no type
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.ListDefaultType().setCurrentIndex(0);
    dialog.CreateOnOnline().setChecked(false);
    dialog.Button1Click();
    return dialog.result();
  });
  w.ModifyDeviceClick(false);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_EQ(services.messages.shown[0].text, "Please enter a device name");
  EXPECT_EQ(services.messages.shown[1].text, "Please select a preferred device type");
  EXPECT_EQ(Captions(w.DiscoveryTree()), (std::vector<std::string>{"PC1", "ghost", "new-pc"}));
  DeviceListControl reread;
  ASSERT_GT(reread.Load(Folder(), "Lab_QV.xml"), 0);
  ASSERT_NE(reread.FindEntry("new-pc"), nullptr);
  EXPECT_EQ(reread.FindEntry("new-pc")->delayedCreation, 0);
  // Nothing refuses the close right after the dialog.
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Status(), -1);
}

// "Add device" refuses a name that the list's file would leave out, saying
// why, instead of losing it at the save; the name and description edits
// take no more bytes than the file keeps, stopping on a whole letter, and
// the file holds what the dialog showed.
TEST_F(DeviceListWindowTest, AddingRefusesANameTheFileCannotKeepAndTheEditsStopAtItsBytes) {
  WriteXmlList();
  TDeviceListUI& w = Open();
  const QString east(QChar(0x6771));  // three bytes
  w.SetDialogRunner([&](TDeviceListInsertion& dialog) {
    dialog.ListDefaultType().setCurrentIndex(0);
    for (const char* name : {"x", "ab", "\xC3\xA9"}) {
      dialog.ListDevice().setText(QString::fromUtf8(name));
      dialog.Button1Click();
      EXPECT_EQ(dialog.result(), QDialog::Rejected) << name;
    }
    dialog.ListDevice().clear();
    test::TypeText(&dialog.ListDevice(), east.repeated(50));
    test::TypeText(&dialog.ListDescription(), east.repeated(60));
    EXPECT_EQ(dialog.ListDevice().text(), east.repeated(42));         // 126 of 127 bytes
    EXPECT_EQ(dialog.ListDescription().text(), east.repeated(53));    // 159 bytes
    dialog.Button1Click();
    return dialog.result();
  });
  w.ModifyDeviceClick(false);
  ASSERT_EQ(services.messages.shown.size(), 3u);
  EXPECT_EQ(services.messages.shown[0].text, "A device list keeps device names of 3 to 127 bytes; this one has 1");
  EXPECT_EQ(services.messages.shown[1].text, "A device list keeps device names of 3 to 127 bytes; this one has 2");
  EXPECT_EQ(services.messages.shown[2].text, "A device list keeps device names of 3 to 127 bytes; this one has 2");
  EXPECT_EQ(services.messages.shown[0].caption, "Error");
  DeviceListControl reread;
  ASSERT_GT(reread.Load(Folder(), "Lab_QV.xml"), 0);
  const DeviceListEntry* added = reread.FindEntry(east.repeated(42).toStdString());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Description(), east.repeated(53).toStdString());
  EXPECT_EQ(reread.EntryCount(), 3u);
}

// The insertion dialog (its own modal loop) takes the Escape that cancels
// it; the window stays, and the next Escape closes it. Before, the refusal
// left by the dialog ate the next close, whatever asked for it.
TEST_F(DeviceListWindowTest, TheEscapeThatCancelsTheDialogClosesOnlyTheDialog) {
  WriteXmlList();
  TDeviceListUI& w = Open();
  w.SetDialogRunner([](TDeviceListInsertion& dialog) { return dialog.exec(); });
  test::ExpectEscapeClosesOnlyWhatOpens(w, [&] { QTest::mouseClick(&w.NewDevice(), Qt::LeftButton); });
  EXPECT_EQ(Captions(w.DiscoveryTree()), (std::vector<std::string>{"PC1", "ghost"}));
  test::PressEscape(w);
  EXPECT_EQ(w.Status(), -1);
  EXPECT_TRUE(services.messages.shown.empty());
}

// The editor page's fields are asked about until saved or cancelled; its
// "Default device type" list takes the Escape that closes it.
TEST_F(DeviceListWindowTest, TheEditorsUnsavedFieldsAreAskedAboutBeforeTheWindowCloses) {
  WriteXmlList();
  TDeviceListUI& w = Open();
  QTest::mouseClick(&w.EditList(), Qt::LeftButton);
  ASSERT_EQ(w.Pages().currentIndex(), TDeviceListUI::kEditor);
  EXPECT_FALSE(w.HasUnappliedChanges()) << "the list as it is stored";
  w.ListDescription().clear();
  QTest::keyClicks(&w.ListDescription(), "Third floor");
  test::ExpectEscapeClosesOnlyTheList(w, w.ListDefaultType());
  test::ExpectClosesAskAboutUnappliedChanges(
      w, services.messages, [&] { return w.ListDescription().text() == "Third floor"; },
      [&] { test::FindAction(w, "Close")->trigger(); });
}

// "Device lists" chosen again ({20, 1}) while the editor holds unsaved
// fields brings the window to the front with them; before, the reload
// closed the editor and the typed fields were gone. Without unsaved fields
// the order reloads the folder as before.
TEST_F(DeviceListWindowTest, ARepeatedOrderKeepsTheEditorsUnsavedFields) {
  ASSERT_EQ(test::SaveXmlList(Folder(), "laboratory", "Lab", "Lab machines", 1, {{"PC1", "desk", true}}), 1);
  TDeviceListUI& w = Open();
  QTest::mouseClick(&w.EditList(), Qt::LeftButton);
  ASSERT_EQ(w.Pages().currentIndex(), TDeviceListUI::kEditor);
  w.ListDescription().clear();
  QTest::keyClicks(&w.ListDescription(), "Third floor");
  ASSERT_TRUE(w.HasUnappliedChanges());
  const DeviceListControl* edited = w.Editing();
  ASSERT_NE(edited, nullptr);

  EXPECT_EQ(core->Dispatch(20, {20, 1, 0, 0}), 1);
  EXPECT_EQ(core->OpenWindows().size(), 1u);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Pages().currentIndex(), TDeviceListUI::kEditor);
  EXPECT_EQ(w.ListDescription().text().toStdString(), "Third floor");
  EXPECT_EQ(w.Editing(), edited);
  EXPECT_TRUE(w.HasUnappliedChanges());
  QTest::mouseClick(w.findChild<QPushButton*>("SaveDeviceList"), Qt::LeftButton);
  EXPECT_FALSE(w.HasUnappliedChanges()) << "saved as typed";

  EXPECT_EQ(core->Dispatch(20, {20, 1, 0, 0}), 1);
  EXPECT_EQ(w.Pages().currentIndex(), TDeviceListUI::kOverview) << "nothing unsaved: reloaded";
  ASSERT_NE(ListNamed("{laboratory}"), nullptr);
  EXPECT_EQ(ListNamed("{laboratory}")->Description(), "Third floor");
  EXPECT_TRUE(services.messages.shown.empty());
}

TEST_F(DeviceListWindowTest, ASavedOrCancelledEditorClosesWithoutAsking) {
  TDeviceListUI& w = Open();
  w.NewDeviceList1Click();
  EXPECT_FALSE(w.HasUnappliedChanges()) << "an empty new list";
  QTest::keyClicks(&w.ListFile(), "Office");
  QTest::keyClicks(&w.DomainName(), "office");
  w.ListDefaultType().setCurrentIndex(0);
  EXPECT_TRUE(w.HasUnappliedChanges());
  w.SaveDeviceListClick();
  ASSERT_NE(w.Editing(), nullptr);
  EXPECT_FALSE(w.HasUnappliedChanges()) << "saved";
  QTest::keyClicks(&w.ListDescription(), " again");
  w.CancelDeviceListEditClick();
  EXPECT_FALSE(w.HasUnappliedChanges()) << "cancelled";
  test::PressEscape(w);
  EXPECT_EQ(w.Status(), -1);
  EXPECT_TRUE(services.messages.shown.empty());
}

// A legacy text list's file cannot keep a name with "=" or a description
// with "=" as typed: "Ok" refuses them with the reason and the field takes
// the focus, and nothing is saved until the device is one the file keeps.
// What the file holds and the list cannot take is said when the lists load.
TEST_F(DeviceListWindowTest, ALegacyListRefusesWhatItsFileCannotKeepAndTheLoadSaysWhatIsLeftOut) {
  const std::string longName(130, 'n');
  WriteText("qv2_pc_old.txt", "[Quorvantis device List] = old\r\npc9 = first\r\n" + longName + "\r\n");
  TDeviceListUI& w = Open();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text,
            "The device lists hold what a list cannot keep; it is left out here and by the engine:\n\n"
            "qv2_pc_old.txt, line 3: a device name of 130 bytes, longer than the 127 a device list keeps, is left out "
            "(the file keeps it)");
  services.messages.shown.clear();
  w.SelectList(ListNamed("{pc_old}"));
  w.ContentListChange();
  std::vector<std::string> focused;
  w.SetDialogRunner([&](TDeviceListInsertion& dialog) {
    dialog.ListDefaultType().setCurrentIndex(0);
    dialog.ListDevice().setText("pc=10");
    dialog.Button1Click();
    focused.push_back(dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : "");
    dialog.ListDevice().setText("pc10");
    dialog.ListDescription().setText("room = 4");
    dialog.Button1Click();
    focused.push_back(dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : "");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.ListDescription().setText("room 4");
    dialog.Button1Click();
    return dialog.result();
  });
  w.ModifyDeviceClick(false);
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_EQ(services.messages.shown[0].text,
            "The list's file cannot keep this device as typed: a legacy text list reads the text after \"=\" as the "
            "description (an XML list keeps it)");
  EXPECT_EQ(services.messages.shown[1].text,
            "The list's file cannot keep this device as typed: a legacy text list reads a description only up to an "
            "\"=\" in it (an XML list keeps it)");
  EXPECT_EQ(focused, (std::vector<std::string>{"List_Device", "List_Description"}));
  DeviceListControl reread;
  ASSERT_EQ(reread.Load(Folder(), "qv2_pc_old.txt"), 2);
  ASSERT_NE(reread.FindEntry("pc10"), nullptr);
  EXPECT_EQ(reread.FindEntry("pc10")->Description(), "room 4");
  EXPECT_EQ(reread.LoadNotes().size(), 1u) << "the long name is still in the file";
}

TEST_F(DeviceListWindowTest, EditingAnEntryOfALegacyListNeedsNoType) {
  WriteText("qv2_net_old.txt", "[Quorvantis device List] = old\r\n?printer9 = first\r\n");
  TDeviceListUI& w = Open();
  w.SelectDevice("printer9");
  w.SetDialogRunner([](TDeviceListInsertion& dialog) {
    EXPECT_FALSE(dialog.ListDevice().isEnabled());
    EXPECT_EQ(dialog.ListDevice().text().toStdString(), "printer9");
    EXPECT_EQ(dialog.ListDefaultType().currentIndex(), -1);
    dialog.ListDescription().setText("second");
    dialog.Button1Click();
    return dialog.result();
  });
  w.ModifyDeviceClick(true);
  EXPECT_TRUE(services.messages.shown.empty());
  DeviceListControl reread;
  ASSERT_GT(reread.Load(Folder(), "qv2_net_old.txt"), 0);
  ASSERT_NE(reread.FindEntry("printer9"), nullptr);
  EXPECT_EQ(reread.FindEntry("printer9")->Description(), "second");
}

TEST_F(DeviceListWindowTest, RemovingADeviceAsksSavesAndReportsFailures) {
  WriteXmlList();
  TDeviceListUI& w = Open();
  w.SelectDevice("PC1");
  services.messages.answers = {MessageResult::kNo};
  w.DeleteDeviceClick();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text,
            "Do you really want to remove this device (PC1) from the Device List?\n\n"
            "(The device will not be removed from the database)");
  EXPECT_EQ(services.messages.shown[0].caption, "Delete device?");
  EXPECT_EQ(w.DiscoveryTree().Size(), 2u);
  services.messages.answers = {MessageResult::kYes};
  w.DeleteDeviceClick();
  EXPECT_EQ(services.messages.shown.back().text, "The device is now removed from the Device List");
  EXPECT_EQ(Captions(w.DiscoveryTree()), (std::vector<std::string>{"ghost"}));
  DeviceListControl reread;
  ASSERT_GT(reread.Load(Folder(), "Lab_QV.xml"), 0);
  EXPECT_EQ(reread.FindEntry("pc1"), nullptr);
  // A save that fails takes the mark back: the folder is gone.
  w.SelectDevice("ghost");
  fs::remove_all(home.Path() / "Lab_QV.xml");
  fs::create_directory(home.Path() / "Lab_QV.xml");  // the file's place is a folder now
  services.messages.answers = {MessageResult::kYes};
  w.DeleteDeviceClick();
  EXPECT_EQ(services.messages.shown.back().text, "Failed to modify the device list");
  EXPECT_EQ(Captions(w.DiscoveryTree()), (std::vector<std::string>{"ghost"}));
  fs::remove(home.Path() / "Lab_QV.xml");
}

TEST_F(DeviceListWindowTest, EditorShowsTheListAndItsKindRules) {
  WriteXmlList();
  WriteText("qv2_pc_old.txt", "[Quorvantis device List] = old\r\n?pc9 = first\r\n");
  TDeviceListUI& w = Open();
  w.EditDeviceList1Click();
  EXPECT_EQ(w.Pages().currentIndex(), TDeviceListUI::kEditor);
  EXPECT_EQ(w.ListFile().text().toStdString(), "Lab");
  EXPECT_EQ(w.DomainName().text().toStdString(), "lab");
  EXPECT_FALSE(w.DomainName().isEnabled());
  EXPECT_EQ(w.DomainPresented().text().toStdString(), "<Illegal>");  // 3 characters
  // An XML list with a file stays an XML list.
  EXPECT_TRUE(w.ListTypeXML().isChecked());
  EXPECT_FALSE(w.ListTypeXML().isEnabled());
  EXPECT_FALSE(w.TypeRadioBox().isEnabled());
  EXPECT_EQ(w.ListDir().text().toStdString(), Folder() + "/Lab_QV.xml");
  EXPECT_TRUE(w.MetaData().toPlainText().startsWith(QStringLiteral("Saved by: ")));
  w.CancelDeviceListEditClick();
  EXPECT_EQ(w.Pages().currentIndex(), TDeviceListUI::kOverview);
  EXPECT_EQ(w.Editing(), nullptr);
  // A legacy list may become an XML list.
  w.SelectList(ListNamed("{pc_old}"));
  w.ContentListChange();
  w.EditDeviceList1Click();
  EXPECT_FALSE(w.ListTypeXML().isChecked());
  EXPECT_TRUE(w.ListTypeXML().isEnabled());
  EXPECT_TRUE(w.TypeRadioBox().isEnabled());
  EXPECT_EQ(w.TypeRadioGroup().checkedId(), 1);
  EXPECT_EQ(w.EditorFileName(), "qv2_pc_old.txt");
  w.ListTypeXML().click();
  EXPECT_FALSE(w.TypeRadioBox().isEnabled());
  EXPECT_EQ(w.EditorFileName(), "old_QV.xml");
}

TEST_F(DeviceListWindowTest, DomainNameLengthsOfTheEditor) {
  TDeviceListUI& w = Open();
  w.NewDeviceList1Click();
  EXPECT_TRUE(w.DomainName().isEnabled());
  const struct {
    int length;
    bool accepted;
  } cases[] = {{3, false}, {4, true}, {62, true}};
  for (const auto& c : cases) {
    const std::string name(static_cast<std::size_t>(c.length), 'd');
    w.DomainName().setText(QString::fromStdString(name));
    EXPECT_EQ(w.DomainPresented().text().toStdString(), c.accepted ? "{" + name + "}" : "<Illegal>") << c.length;
  }
  // 63 typed characters: the field keeps 62.
  w.DomainName().setText(QString(63, QLatin1Char('d')));
  EXPECT_EQ(w.DomainName().text().size(), 62);
}

// The editor's texts take no more bytes than the list keeps, typed letters
// stopping whole at the limit; the list saved holds what was shown.
TEST_F(DeviceListWindowTest, TheEditorsTextsStopOnAWholeLetterAtWhatTheListKeeps) {
  TDeviceListUI& w = Open();
  w.NewDeviceList1Click();
  const QString e(QChar(0x00E9));  // two bytes
  test::TypeText(&w.ListFile(), e.repeated(10));
  test::TypeText(&w.DomainName(), e.repeated(40));
  test::TypeText(&w.ListDescription(), e.repeated(40));
  EXPECT_EQ(w.ListFile().text(), e.repeated(8));
  EXPECT_EQ(w.DomainName().text(), e.repeated(31));
  EXPECT_EQ(w.ListDescription().text(), e.repeated(31));
  w.ListDefaultType().setCurrentIndex(0);
  w.SaveDeviceListClick();
  EXPECT_TRUE(services.messages.shown.empty());
  EXPECT_TRUE(fs::exists(home.Path() / (e.repeated(8) + "_QV.xml").toStdString()));
  ASSERT_NE(w.Editing(), nullptr);
  EXPECT_EQ(w.Editing()->Description(), e.repeated(31).toStdString());
}

TEST_F(DeviceListWindowTest, SavingANewListChecksThenJoinsTheLists) {
  TDeviceListUI& w = Open();
  w.NewDeviceList1Click();
  const struct {
    const char* file;
    const char* domain;
    int type;
    const char* message;
  } refusals[] = {
      {"", "office", 1, "Please specify a List name"},
      {"../x", "office", 1, "Please specify a List name"},
      {"a/b", "office", 1, "Please specify a List name"},
      {".hidden", "office", 1, "Please specify a List name"},
      {"office", "off", 1, "Please specify a valid Domain name"},
      {"office", "{lab}", 1, "The domain name already exists. Please specify another Domain name"},
      {"office", "office", -1, "Please specify a default device type"},
  };
  for (const auto& r : refusals) {
    services.messages.shown.clear();
    w.ListFile().setText(r.file);
    w.DomainName().setText(r.domain);
    w.ListDefaultType().setCurrentIndex(r.type < 0 ? -1 : 0);
    w.SaveDeviceListClick();
    ASSERT_EQ(services.messages.shown.size(), 1u) << r.file << "/" << r.domain;
    EXPECT_EQ(services.messages.shown[0].text, r.message);
    EXPECT_TRUE(w.EditingNew());
  }
  EXPECT_TRUE(w.Editor().Lists().empty());
  services.messages.shown.clear();
  w.ListFile().setText("Office");
  w.DomainName().setText("office");
  w.ListDescription().setText("Second floor");
  w.ListDefaultType().setCurrentIndex(0);
  w.SaveDeviceListClick();
  EXPECT_TRUE(services.messages.shown.empty());
  EXPECT_TRUE(fs::exists(home.Path() / "Office_QV.xml"));
  EXPECT_EQ(w.Pages().currentIndex(), TDeviceListUI::kEditor);
  EXPECT_FALSE(w.EditingNew());
  ASSERT_NE(w.Editing(), nullptr);
  EXPECT_EQ(w.Editing()->Description(), "Second floor");
  EXPECT_EQ(Captions(w.ContentTree()), (std::vector<std::string>{"Lists", "{office}"}));
  EXPECT_EQ(w.StatusText(0), "1 lists");
}

TEST_F(DeviceListWindowTest, DeletingAListRemovesItsFileAndReloads) {
  WriteXmlList();
  TDeviceListUI& w = Open();
  services.messages.answers = {MessageResult::kNo};
  w.DeleteList1Click();
  EXPECT_TRUE(fs::exists(home.Path() / "Lab_QV.xml"));
  EXPECT_EQ(services.messages.shown[0].caption, "Please confirm that you wish to delete this Device List");
  EXPECT_EQ(services.messages.shown[0].text,
            "You're about to delete the device list, which controls the following domain:\n\n{lab}\n\n"
            "Click OK to confirm deletion of this domain");
  w.EditDeviceList1Click();  // the editor page holds the list: it lets go
  services.messages.answers = {MessageResult::kYes};
  w.DeleteList1Click();
  EXPECT_FALSE(fs::exists(home.Path() / "Lab_QV.xml"));
  EXPECT_EQ(w.Editing(), nullptr);
  EXPECT_EQ(w.Pages().currentIndex(), TDeviceListUI::kOverview);
  EXPECT_EQ(w.ContentTree().Size(), 0u);
  EXPECT_EQ(w.StatusText(0), "0 lists");
  EXPECT_EQ(services.messages.shown.size(), 2u);  // no failure box
}

TEST_F(DeviceListWindowTest, DeletingAListWhoseFileWentAwayReportsTheFailure) {
  WriteXmlList();
  TDeviceListUI& w = Open();
  fs::remove(home.Path() / "Lab_QV.xml");
  services.messages.answers = {MessageResult::kYes};
  w.DeleteList1Click();
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_EQ(services.messages.shown[1].text, "Failed to delete the device list");
  EXPECT_EQ(services.messages.shown[1].caption, "Error");
  EXPECT_EQ(w.ContentTree().Size(), 0u);
}

TEST_F(DeviceListWindowTest, MetaInfoAndTheExternalEditor) {
  WriteXmlList();
  TDeviceListUI& w = Open();
  w.MetaInfoClick();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].caption, "Additional information");
  EXPECT_EQ(services.messages.shown[0].text.rfind("Default device type: " + DeviceTypeName(1) + "\n\n" +
                                                      "Devices in this list will be transferred to the discovered "
                                                      "domain automatically\n\n",
                                                  0),
            0u);
  w.OpenRAWClick();
  const std::string path = Folder() + "/Lab_QV.xml";
  EXPECT_EQ(w.StatusText(2), "Opening " + path);
  ASSERT_FALSE(services.shell.opened.empty());
  EXPECT_TRUE(test::SameFileAs(services.shell.opened.back(), path)) << services.shell.opened.back();
  // A hint right after the message waits.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(&w.NewDevice(), &enter);
  EXPECT_EQ(w.StatusText(2), "Opening " + path);
}

// A link or a pipe at a list's name is not read: the window leaves it out
// and says why in a box. A list whose file became a link after the window
// read it is not handed to the external editor, which would write to what
// the link names.
TEST_F(DeviceListWindowTest, ALinkedOrPipedListIsSaidAndNeverHandedToTheEditor) {
  WriteXmlList();
  test::TempFolder outside;
  std::ofstream(outside.Path() / "secret") << "[Quorvantis device List 2]\r\nsecret-host\r\n";
  fs::create_symlink(outside.Path() / "secret", home.Path() / "qv2_pc_linked.txt");
  ASSERT_EQ(::mkfifo((home.Path() / "qv2_net_piped.txt").c_str(), 0600), 0);
  TDeviceListUI& w = Open();
  EXPECT_EQ(w.Editor().Lists().size(), 1u);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  const std::string& box = services.messages.shown[0].text;
  EXPECT_EQ(box.rfind("These device lists were not read:", 0), 0u) << box;
  EXPECT_NE(box.find("qv2_pc_linked.txt"), std::string::npos) << box;
  EXPECT_NE(box.find("symbolic link"), std::string::npos) << box;
  EXPECT_NE(box.find("qv2_net_piped.txt"), std::string::npos) << box;
  EXPECT_NE(box.find("named pipe"), std::string::npos) << box;

  fs::remove(home.Path() / "Lab_QV.xml");
  fs::create_symlink(outside.Path() / "secret", home.Path() / "Lab_QV.xml");
  w.OpenRAWClick();
  EXPECT_TRUE(services.shell.opened.empty());
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_NE(services.messages.shown[1].text.find("symbolic link"), std::string::npos) << services.messages.shown[1].text;
}

TEST_F(DeviceListWindowTest, WithoutAMountTheWindowClosesOnItsOrder) {
  TDeviceListUI& w = Open();
  settings->UnmountDatabase();
  EXPECT_EQ(w.HandleOrder({20, 1, 0, 0}), 1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Status(), -1);
}

}  // namespace
}  // namespace qv
