#include "console/framework/field_chooser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/named_pipe.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::vector<int32_t> Ids(const FieldChooserControl& list) {
  std::vector<int32_t> ids;
  for (const auto& element : list.Elements()) ids.push_back(element->id);
  return ids;
}

FieldChooserControl FiveShown() {
  FieldChooserControl list;
  for (int i = 1; i <= 5; ++i) list.AddOrUpdate(i, 1, i, 50, "c" + std::to_string(i), "");
  list.AddOrUpdate(9, 1, 0, 50, "hidden", "");
  return list;
}

TEST(FieldChooserTest, MovePositionRenumbersTheShownColumns) {
  FieldChooserControl list = FiveShown();
  list.MovePosition(2, 4);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 3, 4, 2, 5, 9}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.Elements()[static_cast<size_t>(i)]->sort, i + 1);
  EXPECT_FALSE(list.Elements()[5]->Shown());

  FieldChooserControl back = FiveShown();
  back.MovePosition(4, 2);
  EXPECT_EQ(Ids(back), (std::vector<int32_t>{1, 4, 2, 3, 5, 9}));
  back.MovePosition(3, 3);
  EXPECT_EQ(Ids(back), (std::vector<int32_t>{1, 4, 2, 3, 5, 9}));
}

TEST(FieldChooserTest, ElementsAndCategories) {
  const FieldChooserElement element(7, 42, 0, 10, "name", "text");
  EXPECT_EQ(element.sort, FieldChooserElement::kNotShown);
  EXPECT_EQ(element.CategoryName(), "Misc");
  EXPECT_EQ(FieldChooserElement::CategoryName(2), "Peripherals");
  EXPECT_EQ(FieldChooserElement::CategoryName(3), "Address");
  EXPECT_EQ(FieldChooserElement::CategoryName(10), "Security");
  FieldChooserControl list;
  list.AddOrUpdate(1, 8, 3, 10, "Zeta", "");
  list.AddOrUpdate(2, 1, 1, 10, "Beta", "");
  list.AddOrUpdate(3, 1, 2, 10, "Alpha", "");
  // An update keeps a name and description it is not given, and takes 0.
  list.AddOrUpdate(1, 8, 0, 20, "", "");
  EXPECT_EQ(list.FindElement(1)->name, "Zeta");
  EXPECT_EQ(list.FindElement(1)->sort, 0);
  EXPECT_EQ(list.SetWidth(3, 99)->width, 99);
  EXPECT_EQ(list.SetWidth(42, 1), nullptr);
  list.SortByCategory();
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{3, 2, 1}));
  list.ClearSortPositions();
  EXPECT_FALSE(list.FindElement(2)->Shown());
}

class FieldChooserFilesTest : public ::testing::Test {
 protected:
  test::TempFolder master;
  test::TempFolder choice;
  FieldChooserMainControl chooser;
};

TEST_F(FieldChooserFilesTest, TheUsersFileOverridesTheMasterFile) {
  Write(master.Path() / "FieldMaster.xml", R"(<?xml version="1.0"?>
<Anything>
  <Locator ID="Devices">
    <Field ID="0" Group="1" Sort="1" Width="100" Report="1"><Name>Name</Name><Description>d</Description></Field>
    <Field ID="2" Group="3" Sort="2" Width="80" Report="1"><Name>IP</Name><ReportName>Address</ReportName></Field>
    <X ID="5" Group="42" Sort="0" Width="wide"><Name>Odd</Name></X>
  </Locator>
  <Other ID="Devices"><Field ID="77" Group="1" Sort="1" Width="1"/></Other>
  <Locator ID="Users"><Field ID="0" Group="1" Sort="1" Width="90"><Name>User</Name></Field></Locator>
</Anything>)");
  Write(choice.Path() / "FieldChooser.xml", R"(<FieldChooser Version="1">
  <Locator ID="Devices">
    <FieldElement ID="0" Sort="2147483647" Width="150" Group="1"/>
    <FieldElement ID="99" Sort="3" Width="10" Group="9"/>
  </Locator>
</FieldChooser>)");
  chooser.LoadFromFiles(master.Path(), choice.Path());
  ASSERT_EQ(Ids(chooser.devices), (std::vector<int32_t>{0, 2, 5, 99}));
  const FieldChooserElement* name = chooser.devices.FindElement(0);
  EXPECT_FALSE(name->Shown());  // the user hid what the master shows
  EXPECT_EQ(name->width, 150);
  EXPECT_TRUE(name->report);
  EXPECT_EQ(name->reportName, "Name");
  EXPECT_EQ(chooser.devices.FindElement(2)->reportName, "Address");
  EXPECT_EQ(chooser.devices.FindElement(5)->width, -1);
  EXPECT_EQ(chooser.devices.FindElement(5)->CategoryName(), "Misc");
  EXPECT_EQ(chooser.devices.FindElement(99)->name, "");  // only the master names columns
  ASSERT_EQ(chooser.users.Count(), 1u);
  EXPECT_EQ(chooser.users.FindElement(0)->name, "User");
}

TEST_F(FieldChooserFilesTest, AFailureEndsTheLoadWhereItStands) {
  // Without the master file nothing is read, not even the user's file.
  Write(choice.Path() / "FieldChooser.xml",
        R"(<FieldChooser><Locator ID="Devices"><FieldElement ID="1" Sort="1" Width="1" Group="1"/></Locator></FieldChooser>)");
  chooser.LoadFromFiles(master.Path(), choice.Path());
  EXPECT_EQ(chooser.devices.Count(), 0u);

  // A column without its width stops the load: later columns and the
  // users section stay unread.
  Write(master.Path() / "FieldMaster.xml", R"(<M>
  <Locator ID="Devices">
    <F ID="1" Group="1" Sort="1" Width="5"/><F ID="2" Group="1" Sort="2"/><F ID="3" Group="1" Sort="3" Width="5"/>
  </Locator>
  <Locator ID="Users"><F ID="1" Group="1" Sort="1" Width="5"/></Locator>
</M>)");
  FieldChooserMainControl partial;
  partial.LoadFromFiles(master.Path(), choice.Path());
  EXPECT_EQ(Ids(partial.devices), (std::vector<int32_t>{1}));
  EXPECT_EQ(partial.users.Count(), 0u);

  Write(master.Path() / "FieldMaster.xml", "<M><Locator ID=\"Devices\"><F ID=\"1\"");
  FieldChooserMainControl damaged;
  damaged.LoadFromFiles(master.Path(), choice.Path());
  EXPECT_EQ(damaged.devices.Count(), 0u);
}

// A named pipe, a folder or an oversized file in place of either file is
// taken as missing at once: the pipe is never waited on.
TEST_F(FieldChooserFilesTest, WhatIsNoRegularFileIsTakenAsMissingAtOnce) {
  Write(master.Path() / "FieldMaster.xml",
        R"(<M><Locator ID="Devices"><F ID="1" Group="1" Sort="1" Width="5"><Name>Name</Name></F></Locator></M>)");
  {
    test::NamedPipe pipe(choice.Path() / "FieldChooser.xml");
    chooser.LoadFromFiles(master.Path(), choice.Path());
    EXPECT_FALSE(pipe.Released());
    ASSERT_EQ(Ids(chooser.devices), (std::vector<int32_t>{1}));
    EXPECT_EQ(chooser.devices.FindElement(1)->width, 5);
  }
  fs::create_directory(choice.Path() / "FieldChooser.xml");
  FieldChooserMainControl besideAFolder;
  besideAFolder.LoadFromFiles(master.Path(), choice.Path());
  EXPECT_EQ(Ids(besideAFolder.devices), (std::vector<int32_t>{1}));

  const fs::path oversized = master.Path() / "big";
  fs::create_directory(oversized);
  std::ofstream(oversized / "FieldMaster.xml")
      << R"(<M><Locator ID="Devices"><F ID="1" Group="1" Sort="1" Width="5"/></Locator></M>)"
      << std::string(FieldChooserMainControl::kMaxFileSize, ' ');
  FieldChooserMainControl tooLarge;
  tooLarge.LoadFromFiles(oversized, choice.Path());
  EXPECT_EQ(tooLarge.devices.Count(), 0u);

  test::NamedPipe masterPipe(choice.Path() / "FieldMaster.xml");
  FieldChooserMainControl none;
  none.LoadFromFiles(choice.Path(), choice.Path());
  EXPECT_FALSE(masterPipe.Released());
  EXPECT_EQ(none.devices.Count(), 0u);
}

// The user's choice lies in the data folder: it is read below it, so a link
// at its name or in place of a folder on the way is taken as missing, and
// the file it points to (another account's, outside) is never read.
TEST_F(FieldChooserFilesTest, TheUsersFileIsReadBelowTheDataFolderNeverThroughALink) {
  test::TempHome home;
  Write(master.Path() / "FieldMaster.xml",
        R"(<M><Locator ID="Devices"><F ID="1" Group="1" Sort="1" Width="5"><Name>Name</Name></F></Locator></M>)");
  test::TempFolder outside;
  Write(outside.Path() / "FieldChooser.xml",
        R"(<C><Locator ID="Devices"><FieldElement ID="1" Sort="1" Width="77" Group="1"/></Locator></C>)");
  fs::permissions(outside.Path() / "FieldChooser.xml", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory_symlink(outside.Path(), home.Path() / "linked");
  fs::create_symlink(outside.Path() / "FieldChooser.xml", home.Path() / "FieldChooser.xml");
  const struct {
    const char* what;
    fs::path choiceFolder;
  } cases[] = {
      {"a link at the name", home.Path()},
      {"a link in place of a folder on the way", home.Path() / "linked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FieldChooserMainControl loaded;
    loaded.LoadFromFiles(master.Path(), c.choiceFolder);
    ASSERT_EQ(Ids(loaded.devices), (std::vector<int32_t>{1}));
    EXPECT_EQ(loaded.devices.FindElement(1)->width, 5);
  }
  fs::remove(home.Path() / "FieldChooser.xml");
  {
    test::NamedPipe pipe(home.Path() / "FieldChooser.xml");
    FieldChooserMainControl loaded;
    loaded.LoadFromFiles(master.Path(), home.Path());
    EXPECT_FALSE(pipe.Released());
    EXPECT_EQ(loaded.devices.FindElement(1)->width, 5);
  }
  // The file itself in the data folder is read.
  fs::copy_file(outside.Path() / "FieldChooser.xml", home.Path() / "FieldChooser.xml");
  FieldChooserMainControl loaded;
  loaded.LoadFromFiles(master.Path(), home.Path());
  EXPECT_EQ(loaded.devices.FindElement(1)->width, 77);
}

// The user's choice is written below the data folder: a link in place of a
// folder on the way is refused, and nothing lands outside; a link at the
// name is replaced, never written through.
TEST_F(FieldChooserFilesTest, TheUsersFileIsWrittenBelowTheDataFolderNeverThroughALink) {
  test::TempHome home;
  test::TempFolder outside;
  Write(outside.Path() / "FieldChooser.xml", "keep");
  fs::create_directory_symlink(outside.Path(), home.Path() / "linked");
  EXPECT_FALSE(chooser.SaveToFile(home.Path() / "linked").IsOk());
  EXPECT_EQ(test::ReadFile(outside.Path() / "FieldChooser.xml"), "keep");

  fs::create_symlink(outside.Path() / "FieldChooser.xml", home.Path() / "FieldChooser.xml");
  EXPECT_TRUE(chooser.SaveToFile(home.Path()).IsOk());
  EXPECT_EQ(test::ReadFile(outside.Path() / "FieldChooser.xml"), "keep");
  EXPECT_FALSE(fs::is_symlink(home.Path() / "FieldChooser.xml"));
}

TEST_F(FieldChooserFilesTest, SavingAndLoadingKeepsIdsGroupsPositionsAndWidths) {
  const fs::path shipped = fs::path(QV_SOURCE_DIR) / "console";
  chooser.LoadFromFiles(shipped, choice.Path());
  ASSERT_EQ(chooser.devices.Count(), 57u);
  ASSERT_GT(chooser.users.Count(), 0u);
  chooser.devices.MovePosition(1, 3);
  chooser.devices.SetWidth(45, 321);
  chooser.users.FindElement(0)->group = 7;
  ASSERT_TRUE(chooser.SaveToFile(choice.Path()).IsOk());
  EXPECT_EQ(chooser.ChoiceDocument().find("<FieldChooser Version=\"1\">") != std::string::npos, true);

  FieldChooserMainControl again;
  again.LoadFromFiles(shipped, choice.Path());
  for (const FieldChooserControl* list : {&chooser.devices, &chooser.users}) {
    const FieldChooserControl& other = list == &chooser.devices ? again.devices : again.users;
    ASSERT_EQ(other.Count(), list->Count());
    for (const auto& element : list->Elements()) {
      const FieldChooserElement* copy = const_cast<FieldChooserControl&>(other).FindElement(element->id);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->sort, element->sort) << element->id;
      EXPECT_EQ(copy->width, element->width) << element->id;
      EXPECT_EQ(copy->group, element->group) << element->id;
      EXPECT_EQ(copy->name, element->name) << element->id;
    }
  }
  EXPECT_EQ(again.devices.FindElement(45)->width, 321);
}

}  // namespace
}  // namespace qv
