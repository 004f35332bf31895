// The page "Field chooser": the two lists of one column set, moves between
// them, Apply's numbering and "FieldChooser.xml", and the set an order's
// parameter picks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/framework/field_chooser.h"
#include "console/settings/field_chooser_page.h"
#include "console/settings/settings_channels.h"
#include "console/settings/settings_frame.h"
#include "platform/clock.h"
#include "tests/console/settings/settings_fixture.h"
#include "tests/support/file_contents.h"

namespace qv {
namespace {

using Rows = std::vector<std::string>;

class FieldChooserPageTest : public ::testing::Test, protected test::SettingsFixture {
 protected:
  FieldChooserPageTest() : channels(*settings, true) {
    FieldChooserMainControl& choosers = settings->Choosers();
    // Categories by name: "Address" (3), "Information" (1), "Processor" (4).
    choosers.devices.AddOrUpdate(1, 1, FieldChooserElement::kNotShown, 80, "Name", "The device's name");
    choosers.devices.AddOrUpdate(2, 3, FieldChooserElement::kNotShown, 80, "IP", "The address");
    choosers.devices.AddOrUpdate(3, 3, FieldChooserElement::kNotShown, 80, "MAC", "The hardware address");
    choosers.devices.AddOrUpdate(4, 4, 1, 80, "CPU", "The processor");
    choosers.users.AddOrUpdate(10, 1, 1, 90, "User", "The login");
    choosers.users.AddOrUpdate(11, 1, FieldChooserElement::kNotShown, 90, "Email", "The mail address");
  }

  Rows Available() const { return page.Control("FieldListAvailable")->choices; }
  Rows Selected() const { return page.Control("FieldListSelected")->choices; }
  // A tree's rows depth first: "*" before a bold row, two blanks per
  // level, the second text after "|".
  static Rows TreeRows(const RowTree& tree) {
    Rows rows;
    for (const RowTree::RowId row : tree.AllRows()) {
      const TreeRowRecord& record = *tree.Row(row);
      std::string text = std::string(static_cast<size_t>(tree.Level(row)) * 2, ' ');
      if ((record.flags & kTreeRowBold) != 0) text += "*";
      text += record.caption;
      if (!record.secondText.empty()) text += "|" + record.secondText;
      rows.push_back(text);
    }
    return rows;
  }
  Rows AvailableTree() const { return TreeRows(page.AvailableTree()); }
  Rows SelectedTree() const { return TreeRows(page.SelectedTree()); }
  void Press(const char* button) { ASSERT_TRUE(page.Press(button, channels)); }
  void Pick(const char* list, int row) { ASSERT_TRUE(page.Set(list, std::to_string(row), &channels)); }
  int32_t SortOf(FieldChooserControl& set, int32_t id) { return set.FindElement(id)->sort; }

  SettingsChannels channels;
  FieldChooserPage page;
};

TEST_F(FieldChooserPageTest, ShowsTheDeviceSetGroupedByCategoryWithTheShownColumnsSelected) {
  page.Load(channels);
  EXPECT_EQ(page.Current(), FieldChooserPage::ColumnSet::kDevices);
  EXPECT_EQ(Available(), (Rows{"Address", "    IP", "    MAC", "Information", "    Name"}));
  EXPECT_EQ(Selected(), (Rows{"CPU (Processor)"}));
  // The trees: bold categories ("*"), each column beneath its own.
  EXPECT_EQ(AvailableTree(),
            (Rows{"*Address", "  IP|The address", "  MAC|The hardware address", "*Information", "  Name|The device's name"}));
  EXPECT_EQ(SelectedTree(), (Rows{"CPU|Processor"}));
  EXPECT_EQ(page.Value("FieldsAvail"), "Available (3)");
  EXPECT_EQ(page.Value("FieldsSelected"), "Selected (1)");
  EXPECT_EQ(page.RowHint("FieldListAvailable", 1), "Address\\IP\n\nThe address");
  EXPECT_EQ(page.RowHint("FieldListAvailable", 0), "");
  EXPECT_EQ(page.RowHint("FieldListSelected", 0), "Processor\\CPU\n\nThe processor");

  // A set with no chosen column: "Selected (0)", everything available.
  settings->Choosers().devices.ClearSortPositions();
  Press("FieldDevices");
  EXPECT_EQ(Selected(), Rows{});
  EXPECT_EQ(page.Value("FieldsSelected"), "Selected (0)");
  EXPECT_EQ(page.Value("FieldsAvail"), "Available (4)");
}

TEST_F(FieldChooserPageTest, AddingInsertsAfterTheSelectedRowAndApplyNumbersTheListFromTheTop) {
  page.Load(channels);
  Pick("FieldListAvailable", 4);  // Name
  Press("FieldAdd");              // nothing selected in Selected: at the end
  Pick("FieldListAvailable", 1);  // IP
  Pick("FieldListSelected", 0);   // after CPU, before Name
  Press("FieldListAvailable");    // a double click adds too
  EXPECT_EQ(Selected(), (Rows{"CPU (Processor)", "IP (Address)", "Name (Information)"}));
  // The category row stays when its last column leaves.
  EXPECT_EQ(Available(), (Rows{"Address", "    MAC", "Information"}));
  EXPECT_EQ(AvailableTree(), (Rows{"*Address", "  MAC|The hardware address", "*Information"}));
  EXPECT_EQ(SelectedTree(), (Rows{"CPU|Processor", "IP|Address", "Name|Information"}));
  EXPECT_EQ(page.Value("Devices"), "4,2,1");

  page.Apply(channels);
  EXPECT_EQ(channels.Result().StatusText(), "Data saved");
  EXPECT_EQ(channels.Result().orders, (std::vector<SettingsOrder>{{0, 18, 0}}));
  FieldChooserControl& devices = settings->Choosers().devices;
  EXPECT_EQ(SortOf(devices, 4), 1);
  EXPECT_EQ(SortOf(devices, 2), 2);
  EXPECT_EQ(SortOf(devices, 1), 3);
  EXPECT_EQ(SortOf(devices, 3), FieldChooserElement::kNotShown);

  // Both sets are in the file: the device set as applied, the user set as
  // it stood.
  const std::string saved = test::ReadFile(settings->ChoiceFolder() / "FieldChooser.xml");
  EXPECT_EQ(saved, settings->Choosers().ChoiceDocument());
  EXPECT_NE(saved.find("ID=\"1\" Sort=\"3\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("ID=\"3\" Sort=\"2147483647\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("ID=\"10\" Sort=\"1\""), std::string::npos) << saved;
}

TEST_F(FieldChooserPageTest, RemovingAColumnWhoseCategoryRowIsGoneAddsTheCategoryAtTheEnd) {
  page.Load(channels);
  Pick("FieldListSelected", 0);
  Press("FieldRemove");  // CPU: "Processor" had no row in Available
  EXPECT_EQ(Available(), (Rows{"Address", "    IP", "    MAC", "Information", "    Name", "Processor", "    CPU"}));
  // Back under an existing category, after its last column.
  Pick("FieldListAvailable", 1);
  Press("FieldAdd");
  Pick("FieldListSelected", 0);
  Press("FieldListSelected");
  EXPECT_EQ(Available(), (Rows{"Address", "    MAC", "    IP", "Information", "    Name", "Processor", "    CPU"}));
  EXPECT_EQ(page.Value("FieldsSelected"), "Selected (0)");
  // Nothing selected: "-" and "+" do nothing.
  Press("FieldRemove");
  Press("FieldAdd");
  EXPECT_EQ(Available().size(), 7u);
}

TEST_F(FieldChooserPageTest, UpAndDownMoveTheSelectedRowWithinTheList) {
  page.Load(channels);
  ASSERT_TRUE(page.Set("Devices", "4,2,1", &channels));
  struct Case {
    int row;
    const char* button;
    Rows expected;
  };
  const Case cases[] = {
      {0, "FieldUp", {"CPU (Processor)", "IP (Address)", "Name (Information)"}},    // first row: nothing
      {2, "FieldDown", {"CPU (Processor)", "IP (Address)", "Name (Information)"}},  // last row: nothing
      {1, "FieldUp", {"IP (Address)", "CPU (Processor)", "Name (Information)"}},
      {1, "FieldDown", {"IP (Address)", "Name (Information)", "CPU (Processor)"}},
  };
  for (const Case& c : cases) {
    Pick("FieldListSelected", c.row);
    Press(c.button);
    EXPECT_EQ(Selected(), c.expected) << c.button << " on row " << c.row;
  }
  EXPECT_EQ(page.Value("FieldListSelected"), "2");  // the moved row stays selected
}

TEST_F(FieldChooserPageTest, SwitchingSetsDiscardsMovesAndApplyChangesOnlyTheSetShown) {
  page.Load(channels);
  Pick("FieldListSelected", 0);
  Press("FieldRemove");
  Press("FieldUsers");
  EXPECT_EQ(page.Current(), FieldChooserPage::ColumnSet::kUsers);
  EXPECT_EQ(Selected(), (Rows{"User (Information)"}));
  Press("FieldDevices");
  EXPECT_EQ(Selected(), (Rows{"CPU (Processor)"}));  // the removal was lost

  Press("FieldUsers");
  ASSERT_TRUE(page.Set("Users", "11,10,99", &channels));  // 99 is no user column
  page.Apply(channels);
  EXPECT_EQ(SortOf(settings->Choosers().users, 11), 1);
  EXPECT_EQ(SortOf(settings->Choosers().users, 10), 2);
  EXPECT_EQ(SortOf(settings->Choosers().devices, 4), 1);
  EXPECT_EQ(page.Value("Devices"), "4");
}

TEST_F(FieldChooserPageTest, AnOrdersParameterPicksTheSetTheFrameShows) {
  struct Case {
    int64_t parameter;
    FieldChooserPage::ColumnSet shown;
  };
  const Case cases[] = {{0, FieldChooserPage::ColumnSet::kDevices},
                        {1, FieldChooserPage::ColumnSet::kDevices},
                        {2, FieldChooserPage::ColumnSet::kUsers}};
  for (const Case& c : cases) {
    SettingsFrame frame(*settings, true, &services, SystemClock());
    ASSERT_TRUE(frame.SelectPage(FieldChooserPage::kTag, c.parameter));
    auto& shown = static_cast<FieldChooserPage&>(*frame.Active());
    EXPECT_EQ(shown.Current(), c.shown) << c.parameter;
    EXPECT_EQ(frame.ActiveState().applyVisible, true);
    EXPECT_EQ(frame.StatusText(), "Select fields to be shown in the main window");
  }
  // A second order on the same window switches the set.
  SettingsFrame frame(*settings, true, &services, SystemClock());
  ASSERT_TRUE(frame.SelectPage(FieldChooserPage::kTag, 2));
  ASSERT_TRUE(frame.SelectPage(FieldChooserPage::kTag, 1));
  EXPECT_EQ(static_cast<FieldChooserPage&>(*frame.Active()).Current(), FieldChooserPage::ColumnSet::kDevices);
}

TEST_F(FieldChooserPageTest, AFileThatCannotBeWrittenIsNotSaved) {
  // A folder stands where the file goes.
  std::filesystem::create_directories(settings->ChoiceFolder() / "FieldChooser.xml" / "taken");
  page.Load(channels);
  page.Apply(channels);
  EXPECT_FALSE(channels.Result().Saved());
  EXPECT_TRUE(channels.Result().StatusText().starts_with("Not saved: FieldChooser.xml could not be written"))
      << channels.Result().StatusText();
}

}  // namespace
}  // namespace qv
