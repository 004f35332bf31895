#include <gtest/gtest.h>


#include <filesystem>
#include <string>

#include "common/records/device_list.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using test::ReadFile;
using test::WriteFile;

class DeviceListText : public ::testing::Test {
 protected:
  std::string Folder() const { return folder_.Path().string(); }
  fs::path PathOf(const std::string& name) const { return folder_.Path() / name; }

  test::TempFolder folder_;
};

// ---- Entries ----

TEST(DeviceListEntry, ValidityAndLines) {
  DeviceListEntry e;
  EXPECT_EQ(e.delayedCreation, 1);
  EXPECT_EQ(e.preferredType, 255);
  e.SetName("ab");
  EXPECT_FALSE(e.IsValid());
  EXPECT_EQ(e.EntryLine(), "");
  e.SetName("pc7");
  EXPECT_TRUE(e.IsValid());
  EXPECT_EQ(e.EntryLine(), "?pc7");
  e.delayedCreation = 0;
  e.SetDescription("desk");
  EXPECT_EQ(e.EntryLine(), "pc7 = desk");
  e.SetName(std::string(128, 'n'));  // too long: kept as it was
  EXPECT_EQ(e.Name(), "pc7");
  e.SetDescription(std::string(160, 'd'));
  EXPECT_EQ(e.Description(), "desk");
  e.preferredType = 50;  // a code without a name
  EXPECT_FALSE(e.IsValid());
  e.preferredType = 0;   // "User" has a name
  EXPECT_TRUE(e.IsValid());
  e.databaseId = 9;      // found in the database: the name is fixed
  e.SetName("other");
  EXPECT_EQ(e.Name(), "pc7");
  e.deleted = 1;
  EXPECT_FALSE(e.IsValid());
}

// ---- Loading ----

TEST_F(DeviceListText, MissingFileKeepsThePath) {
  DeviceListControl list;
  EXPECT_EQ(list.Load(Folder(), "qv2_pc_none.txt"), -2);
  EXPECT_EQ(list.StoredFullPath(), "");
  EXPECT_EQ(list.FileName(), "");
}

TEST_F(DeviceListText, MarkerLineDecides) {
  struct Case {
    const char* content;
    int result;
    bool keepsLines;
  };
  const Case cases[] = {
      {"[QUORVANTIS DEVICE LIST]\r\npc1\r\npc2\r\n", 2, true},
      {"[quorvantis device list 2] extra\npc1\n", 1, true},
      {"[Quorvantis device List] = office\r\n", 0, true},
      {"pc1\r\npc2\r\n", 0, false},
      {"", 0, false},
  };
  for (const auto& c : cases) {
    WriteFile(PathOf("qv2_pc_case.txt"), c.content);
    DeviceListControl list;
    EXPECT_EQ(list.Load(Folder(), "qv2_pc_case.txt"), c.result) << c.content;
    EXPECT_EQ(list.Lines() != nullptr, c.keepsLines) << c.content;
    EXPECT_EQ(list.StoredFullPath(), PathOf("qv2_pc_case.txt").string());
  }
}

TEST_F(DeviceListText, ReadsEntriesHeadersAndComments) {
  WriteFile(PathOf("qv2_net_lab.txt"),
            "[Quorvantis device List]\r\n"
            "%DELAY: 2000\r\n"
            "%DESCRIPTION:   Lab machines  \r\n"
            "%SAVEDBY: someone\r\n"
            "%SAVEDATE: 2011-04-30 10:15\r\n"
            "# first comment\r\n"
            "?Server01 = Mail gateway\r\n"
            "pc7\r\n"
            "ab\r\n"
            "x = one = two\r\n"
            "   \r\n"
            "#second\r\n"
            "?\r\n"
            + std::string(128, 'q') + "\r\n");
  DeviceListControl list;
  EXPECT_EQ(list.Load(Folder(), "qv2_net_lab.txt"), 7);
  EXPECT_EQ(list.ScanDelay(), 2000u);  // read without the 1440 test
  EXPECT_EQ(list.Description(), "Lab machines");
  EXPECT_EQ(list.SavedBy(), "someone");
  EXPECT_EQ(list.LastSaveDate().DateTimeText(), "2011-04-30, 10:15");
  EXPECT_EQ(list.FirstSaveDate().Value(), 0);
  EXPECT_TRUE(list.DomainTransfer());
  EXPECT_EQ(list.DefaultDeviceType(), 255);
  EXPECT_EQ(list.Comments(), "# first comment\n#second");
  const auto entries = list.Entries();
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[0]->Name(), "server01");
  EXPECT_EQ(entries[0]->delayedCreation, 1);
  EXPECT_EQ(entries[0]->Description(), "Mail gateway");
  EXPECT_EQ(entries[1]->Name(), "pc7");
  EXPECT_EQ(entries[1]->delayedCreation, 0);
  EXPECT_EQ(entries[1]->Description(), "");
  EXPECT_FALSE(entries[2]->IsValid());  // "ab"
  EXPECT_EQ(entries[3]->Description(), "one");
  EXPECT_EQ(entries[4]->Name(), "");    // blanks only
  EXPECT_EQ(entries[5]->Name(), "");    // "?" alone
  EXPECT_EQ(entries[6]->Name(), "");    // 128 characters are refused
  EXPECT_EQ(list.FindEntry("SERVER01"), entries[0]);
  entries[0]->deleted = 1;
  EXPECT_EQ(list.FindEntry("server01"), nullptr);
  EXPECT_EQ(list.EntryCount(), 7u);
}

TEST_F(DeviceListText, BadDatesAndDelaysReadAsZero) {
  WriteFile(PathOf("qv2_pc_d.txt"), "[Quorvantis device List]\n%DELAY: soon\n%SAVEDATE: 30.04.2011\n");
  DeviceListControl list;
  EXPECT_EQ(list.Load(Folder(), "qv2_pc_d.txt"), 0);
  EXPECT_EQ(list.ScanDelay(), 0u);
  EXPECT_EQ(list.LastSaveDate().Value(), 0);
}

TEST_F(DeviceListText, ReadsWindows1252AndWritesUtf8) {
  WriteFile(PathOf("qv2_pc_enc.txt"), "[Quorvantis device List]\r\nm\xFCnchen = Gr\xF6\xDF" "e \x80\r\n");
  DeviceListControl list;
  ASSERT_EQ(list.Load(Folder(), "qv2_pc_enc.txt"), 1);
  EXPECT_EQ(list.Entries()[0]->Name(), "m\xC3\xBCnchen");
  EXPECT_EQ(list.Entries()[0]->Description(), "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
  ASSERT_EQ(list.Save(), 1);
  EXPECT_NE(ReadFile(PathOf("qv2_pc_enc.txt")).find("m\xC3\xBCnchen = Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC\r\n"),
            std::string::npos);
}

// ---- Saving ----

TEST_F(DeviceListText, RoundTripKeepsEveryOtherLineInPlace) {
  WriteFile(PathOf("qv2_pc_office.txt"),
            "[Quorvantis device List] = office\n"
            "# machines of the office\n"
            "%DESCRIPTION: Office\n"
            "pc1\n"
            "\n"
            "unknown: line\n"  // an entry line as well: it holds no "%" or "#" lead
            "%OTHER: kept\n"
            "?pc2 = second\n"
            "# trailing comment\n");
  DeviceListControl list;
  ASSERT_EQ(list.Load(Folder(), "qv2_pc_office.txt"), 3);
  list.AddEntry("pc3", "added", false, 255);
  list.AddEntry("zz", "too short", false, 255);
  ASSERT_EQ(list.Save(), 1);
  const std::string saved = ReadFile(PathOf("qv2_pc_office.txt"));
  const std::string stamp = "%SAVEDATE: " + DeviceListHeaderDateText(list.LastSaveDate()) + "\r\n";
  EXPECT_EQ(saved,
            "[Quorvantis device List] = office\r\n" + stamp +
                "%SAVEDBY: Quorvantis Pro\r\n"
                "# machines of the office\r\n"
                "%DESCRIPTION: Office\r\n"
                "pc1\r\n"
                "unknown: line\r\n"
                "?pc2 = second\r\n"
                "pc3 = added\r\n"
                "\r\n"
                "%OTHER: kept\r\n"
                "# trailing comment\r\n");

  // A second load and save changes nothing but the stamp lines, in place.
  DeviceListControl again;
  ASSERT_EQ(again.Load(Folder(), "qv2_pc_office.txt"), 4);
  EXPECT_EQ(again.SavedBy(), "Quorvantis Pro");
  ASSERT_EQ(again.Save(), 1);
  const std::string second = ReadFile(PathOf("qv2_pc_office.txt"));
  const std::string stamp2 = "%SAVEDATE: " + DeviceListHeaderDateText(again.LastSaveDate()) + "\r\n";
  std::string expected = saved;
  expected.replace(expected.find(stamp), stamp.size(), stamp2);
  EXPECT_EQ(second, expected);
}

TEST_F(DeviceListText, EntriesGoAfterTheLastLineWhenThereWereNone) {
  WriteFile(PathOf("qv2_net_e.txt"), "[quorvantis device list]\r\n%SAVEDBY: me\r\n# only a comment\r\n");
  DeviceListControl list;
  ASSERT_EQ(list.Load(Folder(), "qv2_net_e.txt"), 0);
  list.AddEntry("router1", "", true, 12);
  ASSERT_EQ(list.Save(), 1);
  const std::string stamp = "%SAVEDATE: " + DeviceListHeaderDateText(list.LastSaveDate()) + "\r\n";
  EXPECT_EQ(ReadFile(PathOf("qv2_net_e.txt")),
            "[quorvantis device list]\r\n" + stamp + "%SAVEDBY: Quorvantis Pro\r\n# only a comment\r\n?router1\r\n");
}

TEST_F(DeviceListText, NewTextListStartsWithTheMarker) {
  DeviceListControl list;
  list.SetFileKind(2);
  list.MakeFileName("branch");
  EXPECT_EQ(list.FileName(), "qv2_pc_branch.txt");
  list.SetDirectoryIfEmpty(Folder());
  list.SetDirectoryIfEmpty("/elsewhere");
  EXPECT_EQ(list.Folder(), Folder());
  list.SetScanDelay(1441);
  EXPECT_EQ(list.ScanDelay(), 0u);
  EXPECT_EQ(list.Lines(), nullptr);
  list.SetScanDelay(1440);
  list.SetDescription(std::string(63, 'x'));  // too long: ignored
  list.SetDescription("Branch\r\noffice");
  list.AddEntry("pc-b1", "", false, 255);
  ASSERT_EQ(list.Save(), 1);
  const std::string stamp = "%SAVEDATE: " + DeviceListHeaderDateText(list.LastSaveDate()) + "\r\n";
  EXPECT_EQ(ReadFile(PathOf("qv2_pc_branch.txt")), "[Quorvantis device List]\r\n" + stamp +
                                                      "%SAVEDBY: Quorvantis Pro\r\n"
                                                      "%DESCRIPTION: Branchoffice\r\n"
                                                      "%DELAY: 1440\r\n"
                                                      "pc-b1\r\n");
  EXPECT_EQ(list.FirstSaveDate(), list.LastSaveDate());
  EXPECT_EQ(list.LastSaveDate().ToCivil()->second, 0);  // taken to the minute
}

TEST_F(DeviceListText, RenameRemovesTheOldFileOnlyAfterTheNewOneIsThere) {
  WriteFile(PathOf("qv2_pc_old.txt"), "[Quorvantis device List]\r\npc1\r\n");
  DeviceListControl list;
  ASSERT_EQ(list.Load(Folder(), "qv2_pc_old.txt"), 1);
  list.SetFileKind(1);
  EXPECT_EQ(list.FileName(), "qv2_net_old.txt");
  ASSERT_EQ(list.Save(), 1);
  EXPECT_FALSE(fs::exists(PathOf("qv2_pc_old.txt")));
  EXPECT_TRUE(fs::exists(PathOf("qv2_net_old.txt")));
  EXPECT_EQ(list.StoredFullPath(), PathOf("qv2_net_old.txt").string());
}

TEST_F(DeviceListText, RenameOntoAnExistingFileIsRefusedAndKeepsBoth) {
  WriteFile(PathOf("qv2_pc_a.txt"), "[Quorvantis device List]\r\npc1\r\n");
  WriteFile(PathOf("qv2_net_a.txt"), "[Quorvantis device List]\r\nother\r\n");
  DeviceListControl list;
  ASSERT_EQ(list.Load(Folder(), "qv2_pc_a.txt"), 1);
  list.SetFileKind(1);
  EXPECT_EQ(list.Save(), -2);
  EXPECT_EQ(ReadFile(PathOf("qv2_pc_a.txt")), "[Quorvantis device List]\r\npc1\r\n");
  EXPECT_EQ(ReadFile(PathOf("qv2_net_a.txt")), "[Quorvantis device List]\r\nother\r\n");
  EXPECT_EQ(list.StoredFullPath(), PathOf("qv2_pc_a.txt").string());
  // Nothing is left behind in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_.Path())) ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(DeviceListText, AFailedWriteKeepsTheOldList) {
  const std::string original = "[Quorvantis device List]\r\npc1\r\n";
  WriteFile(PathOf("qv2_pc_keep.txt"), original);
  DeviceListControl list;
  ASSERT_EQ(list.Load(Folder(), "qv2_pc_keep.txt"), 1);
  for (int i = 0; i < 50; ++i) list.AddEntry("machine-" + std::to_string(i), "", false, 255);
  {
    FileSizeLimit limit(64);
    EXPECT_EQ(list.Save(), -2);
  }
  EXPECT_EQ(ReadFile(PathOf("qv2_pc_keep.txt")), original);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_.Path())) ++files;
  EXPECT_EQ(files, 1);
  EXPECT_EQ(list.Save(), 1);  // and it saves once the disk has room
}

TEST_F(DeviceListText, SaveWithoutLinesOrName) {
  DeviceListControl list;
  EXPECT_EQ(list.SaveText(), -1);
  list.SetFileKind(2);  // "qv2_pc_.txt" in no folder, but no lines yet
  EXPECT_EQ(list.SaveText(), -1);
}

// ---- Names ----

TEST(DeviceListNames, FileNamesAndListNames) {
  DeviceListControl list;
  EXPECT_EQ(list.NameFromFileName(), "");
  EXPECT_EQ(list.BracedListName(), "");
  list.SetFileKind(2);
  list.MakeFileName("office_2");
  EXPECT_EQ(list.FileName(), "qv2_pc_office_2.txt");
  EXPECT_TRUE(list.IsComputerList());
  EXPECT_EQ(list.NameFromFileName(), "office");
  EXPECT_EQ(list.ListName(), "pc_office_2");
  EXPECT_EQ(list.BracedListName(), "{pc_office_2}");
  list.SetListName("Office");
  EXPECT_EQ(list.ListName(), "Office");
  EXPECT_EQ(list.FirstLine(), "[Quorvantis device List] = Office");
  list.SetListName("Renamed");  // the marker line already names the list
  EXPECT_EQ(list.FirstLine(), "[Quorvantis device List] = Office");
  list.SetListName(std::string(63, 'n'));
  EXPECT_EQ(list.ListName(), "Renamed");
  EXPECT_EQ(list.FindHeaderLine("%SAVEDBY:"), -1);
  EXPECT_EQ(list.FindHeaderLine("[Quorvantis"), 0);

  list.SetFileKind(0);
  EXPECT_EQ(list.FileName(), "office_QV.xml");
  EXPECT_FALSE(list.IsTextFile());
  EXPECT_EQ(list.NameFromFileName(), "office");
  list.MakeFileName("main_site");
  EXPECT_EQ(list.NameFromFileName(), "main_site");
  list.SetFileKind(9);
  EXPECT_EQ(list.FileName(), "");

  DeviceListControl xml;
  xml.SetFileKind(0);  // never saved: allowed
  EXPECT_EQ(xml.FileName(), "_QV.xml");
  DeviceListControl net;
  net.SetFileKind(1);
  net.MakeFileName("lab");
  EXPECT_EQ(net.FileName(), "qv2_net_lab.txt");
  EXPECT_TRUE(net.IsNetworkList());
  EXPECT_EQ(net.ListName(), "net_lab");
  EXPECT_EQ(net.FullPath(), "qv2_net_lab.txt");
}

TEST(DeviceListNames, SaveInfoText) {
  DeviceListControl list;
  EXPECT_EQ(list.SaveInfoText(), "");
  list.SetSavedBy("Quorvantis Pro");
  list.SetFirstSaveDate(*DateTime::FromCivil({2011, 4, 30, 10, 15, 0, 0}));
  list.SetLastSaveDate(*DateTime::FromCivil({2012, 1, 2, 3, 4, 0, 0}));
  list.SetComments("# a\n# b");
  EXPECT_EQ(list.SaveInfoText(),
            "Saved by: Quorvantis Pro\nFirst saved: 2011-04-30 10:15\nLast saved: 2012-01-02 03:04\n"
            "\n\nComments:\n# a\n# b");
}

TEST(DeviceListDates, ReadAndWritten) {
  const DateTime moment = *DateTime::FromCivil({2011, 4, 30, 10, 15, 30, 0});
  EXPECT_EQ(DeviceListHeaderDateText(moment), "2011-04-30 10:15");
  EXPECT_EQ(DeviceListXmlDateText(moment), "2011-04-30 10:15:30");
  EXPECT_EQ(DeviceListXmlDateText(*DateTime::FromDate(2011, 4, 30)), "2011-04-30");
  EXPECT_EQ(DeviceListXmlDateText(DateTime()), "00:00:00");
  EXPECT_EQ(ParseDeviceListDate("2011-04-30 10:15:30"), moment);
  EXPECT_EQ(ParseDeviceListDate(" 2011-4-3 7:05 ").DateTimeText(), "2011-04-03, 07:05");
  EXPECT_EQ(ParseDeviceListDate("2011-04-30"), *DateTime::FromDate(2011, 4, 30));
  EXPECT_EQ(ParseDeviceListDate("00:00:00").Value(), 0);
  EXPECT_DOUBLE_EQ(ParseDeviceListDate("12:00").Value(), 0.5);
  for (const char* bad : {"", "2011/04/30", "2011-02-30", "2011-04-30 25:00", "2011-04-30x", "30.04.2011"}) {
    EXPECT_EQ(ParseDeviceListDate(bad).Value(), 0) << bad;
  }
}

}  // namespace
}  // namespace qv
