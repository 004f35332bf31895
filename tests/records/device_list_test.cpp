#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/base/text_tools.h"
#include "common/records/device_list.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/named_pipe.h"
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
    std::string content;
    int result;
    bool keepsLines;
    const char* reason;  // in LastStatus when the file is not a list
  };
  const Case cases[] = {
      {"[QUORVANTIS DEVICE LIST]\r\npc1\r\npc2\r\n", 2, true, ""},
      {"[quorvantis device list 2] extra\npc1\n", 1, true, ""},
      {"[Quorvantis device List] = office\r\n", 0, true, ""},
      {"pc1\r\npc2\r\n", 0, false, "not a device list: its first line is not the marker"},
      {"", 0, false, "not a device list: the file is empty"},
      // What Windows editors save as "Unicode": little-endian with a mark,
      // big-endian with a mark, and little-endian without one.
      {std::string("\xFF\xFE[\0Q\0u\0", 8), 0, false, "it is UTF-16 text"},
      {std::string("\xFE\xFF\0[\0Q\0u", 8), 0, false, "it is UTF-16 text"},
      {std::string("[\0Q\0u\0o\0r\0v\0\r\0\n\0p\0c\0", 20), 0, false, "it is UTF-16 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    WriteFile(PathOf("qv2_pc_case.txt"), c.content);
    DeviceListControl list;
    EXPECT_EQ(list.Load(Folder(), "qv2_pc_case.txt"), c.result);
    EXPECT_EQ(list.Lines() != nullptr, c.keepsLines);
    EXPECT_EQ(list.StoredFullPath(), PathOf("qv2_pc_case.txt").string());
    const std::string text = list.LastStatus().Text();
    if (c.keepsLines) {
      EXPECT_TRUE(list.LastStatus().IsOk()) << text;
    } else {
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
      EXPECT_NE(text.find(PathOf("qv2_pc_case.txt").string()), std::string::npos) << text;
    }
  }
}

// Lines end with CR LF, LF or a CR alone (as files edited on old Macintosh
// systems have them); none of them may lose an entry, and a save writes the
// same lines back with CR LF.
TEST_F(DeviceListText, EveryKindOfLineEndIsRead) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"CR LF", "[Quorvantis device List]\r\n# note\r\n?pc1 = one\r\n\r\npc2\r\n"},
      {"LF", "[Quorvantis device List]\n# note\n?pc1 = one\n\npc2\n"},
      {"CR", "[Quorvantis device List]\r# note\r?pc1 = one\r\rpc2\r"},
      {"mixed, no final end", "[Quorvantis device List]\r# note\n?pc1 = one\r\n\rpc2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(PathOf("qv2_pc_ends.txt"), c.content);
    DeviceListControl list;
    ASSERT_EQ(list.Load(Folder(), "qv2_pc_ends.txt"), 2);
    EXPECT_EQ(*list.Lines(),
              (std::vector<std::string>{"[Quorvantis device List]", "# note", "?pc1 = one", "", "pc2"}));
    EXPECT_EQ(list.Entries()[0]->Name(), "pc1");
    EXPECT_EQ(list.Entries()[0]->Description(), "one");
    EXPECT_EQ(list.Entries()[1]->Name(), "pc2");
    EXPECT_EQ(list.Comments(), "# note");
    ASSERT_EQ(list.Save(), 1);
    const std::string stamp = "%SAVEDATE: " + DeviceListHeaderDateText(list.LastSaveDate()) + "\r\n";
    EXPECT_EQ(ReadFile(PathOf("qv2_pc_ends.txt")), "[Quorvantis device List]\r\n" + stamp +
                                                      "%SAVEDBY: Quorvantis Pro\r\n# note\r\n?pc1 = one\r\npc2\r\n\r\n");
  }
}

// A named pipe in place of a list would make the reader wait for a writer
// that never comes: both forms refuse it at once and say what it is.
TEST_F(DeviceListText, ANamedPipeInPlaceOfAListIsRefusedAtOnce) {
  test::NamedPipe text(PathOf("qv2_pc_pipe.txt"));
  test::NamedPipe xml(PathOf("pipe_QV.xml"));
  DeviceListControl list;
  EXPECT_EQ(list.Load(Folder(), "qv2_pc_pipe.txt"), 0);
  EXPECT_EQ(list.Lines(), nullptr);
  EXPECT_NE(list.LastStatus().Text().find("it is a named pipe"), std::string::npos) << list.LastStatus().Text();
  EXPECT_EQ(list.Load(Folder(), "pipe_QV.xml"), -1);
  EXPECT_NE(list.LastStatus().Text().find("it is a named pipe"), std::string::npos) << list.LastStatus().Text();
  EXPECT_FALSE(text.Released()) << "the text reader waited for a writer of the pipe";
  EXPECT_FALSE(xml.Released()) << "the XML reader waited for a writer of the pipe";
}

// A link at a list's name is refused, never followed: a link planted in the
// lists' folder would otherwise make the reader (the engine may run as
// root) take a file of another account, one only root may read, as a list.
TEST_F(DeviceListText, ALinkAtAListsNameIsRefusedNotFollowed) {
  test::TempFolder outside;
  const fs::path secret = outside.Path() / "secret";
  WriteFile(secret, "[Quorvantis device List 2]\r\nsecret-host\r\n");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const std::string xml =
      "<?xml version=\"1.0\"?><QuorvantisDeviceList><Devices><Device><Name>secret-xml</Name></Device></Devices>"
      "</QuorvantisDeviceList>";
  WriteFile(outside.Path() / "secret.xml", xml);
  fs::create_symlink(secret, PathOf("qv2_pc_link.txt"));
  fs::create_symlink(outside.Path() / "secret.xml", PathOf("link_QV.xml"));
  DeviceListControl list;
  EXPECT_EQ(list.Load(Folder(), "qv2_pc_link.txt"), 0);
  EXPECT_EQ(list.Lines(), nullptr);
  EXPECT_EQ(list.EntryCount(), 0u);
  EXPECT_EQ(list.LastStatus().Code(), StatusCode::kNotRegularFile);
  EXPECT_NE(list.LastStatus().Text().find("symbolic link"), std::string::npos) << list.LastStatus().Text();
  EXPECT_EQ(list.Load(Folder(), "link_QV.xml"), -1);
  EXPECT_EQ(list.EntryCount(), 0u);
  EXPECT_NE(list.LastStatus().Text().find("symbolic link"), std::string::npos) << list.LastStatus().Text();
  // The files themselves load.
  EXPECT_EQ(list.Load(outside.Path().string(), "secret.xml"), 1) << list.LastStatus().Text();
  EXPECT_EQ(list.EntryCount(), 1u);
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
  EXPECT_EQ(list.Load(Folder(), "qv2_net_lab.txt"), 6);
  EXPECT_EQ(list.ScanDelay(), 2000u);  // read without the 1440 test
  EXPECT_EQ(list.Description(), "Lab machines");
  EXPECT_EQ(list.SavedBy(), "someone");
  EXPECT_EQ(list.LastSaveDate().DateTimeText(), "2011-04-30, 10:15");
  EXPECT_EQ(list.FirstSaveDate().Value(), 0);
  EXPECT_TRUE(list.DomainTransfer());
  EXPECT_EQ(list.DefaultDeviceType(), 255);
  EXPECT_EQ(list.Comments(), "# first comment\n#second");
  const auto entries = list.Entries();
  ASSERT_EQ(entries.size(), 6u);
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
  // 128 characters are no entry, and that is said.
  EXPECT_EQ(list.LoadNotes(), (std::vector<std::string>{
                                  "qv2_net_lab.txt, line 14: a device name of 128 bytes, longer than the 127 a device "
                                  "list keeps, is left out (the file keeps it)"}));
  EXPECT_EQ(list.FindEntry("SERVER01"), entries[0]);
  entries[0]->deleted = 1;
  EXPECT_EQ(list.FindEntry("server01"), nullptr);
  EXPECT_EQ(list.EntryCount(), 6u);
}

// What a list cannot keep (a name of 128 bytes or more, a description of
// 160 or more) is said with its line, is no part of the list (a long name
// makes no entry; a long description is not the entry's), and a save writes
// it back as it was read, in either form: nothing the author typed is lost.
// A description set later replaces the one kept.
TEST_F(DeviceListText, WhatAListCannotKeepIsSaidAndWrittenBackAsRead) {
  const std::string longName = std::string(130, 'n');
  const std::string longDescription = std::string(170, 'd');
  WriteFile(PathOf("qv2_pc_lab.txt"), "[Quorvantis device List]\r\n"
                                      "pc1 = desk\r\n"
                                      "?" + longName + " = far\r\n"
                                      "pc2 = " + longDescription + "\r\n"
                                      "pc3\r\n");
  DeviceListControl list;
  EXPECT_EQ(list.Load(Folder(), "qv2_pc_lab.txt"), 3);
  const std::vector<std::string> notes = {
      "qv2_pc_lab.txt, line 3: a device name of 130 bytes, longer than the 127 a device list keeps, is left out (the "
      "file keeps it)",
      "qv2_pc_lab.txt, line 4: the description of pc2, 170 bytes, longer than the 159 a device list keeps, is left out "
      "(the file keeps it)"};
  EXPECT_EQ(list.LoadNotes(), notes);
  std::vector<std::string> names;
  for (const DeviceListEntry* entry : list.Entries()) names.push_back(entry->Name() + "|" + entry->Description());
  EXPECT_EQ(names, (std::vector<std::string>{"pc1|desk", "pc2|", "pc3|"}));

  list.AddEntry("pc4", "", false, kNoPreferredDeviceType);
  ASSERT_EQ(list.Save(), 1);
  const std::string text = ReadFile(PathOf("qv2_pc_lab.txt"));
  EXPECT_NE(text.find("\r\npc1 = desk\r\npc2 = " + longDescription + "\r\npc3\r\npc4\r\n?" + longName +
                      " = far\r\n"),
            std::string::npos)
      << text;
  DeviceListControl again;
  EXPECT_EQ(again.Load(Folder(), "qv2_pc_lab.txt"), 4);
  EXPECT_EQ(again.LoadNotes().size(), 2u);

  // The XML form keeps them the same way.
  again.SetFileKind(0);
  ASSERT_EQ(again.Save(), 1);
  DeviceListControl xml;
  ASSERT_EQ(xml.Load(Folder(), "lab_QV.xml"), 1);
  EXPECT_EQ(xml.LoadNotes(), (std::vector<std::string>{
                                 "lab_QV.xml, device 2: the description of pc2, 170 bytes, longer than the 159 a "
                                 "device list keeps, is left out (the file keeps it)",
                                 "lab_QV.xml, device 5: a device name of 130 bytes, longer than the 127 a device list "
                                 "keeps, is left out (the file keeps it)"}));
  EXPECT_EQ(xml.Entries().size(), 4u);
  xml.FindEntry("pc2")->SetDescription("short now");
  ASSERT_EQ(xml.Save(), 1);
  DeviceListControl last;
  ASSERT_EQ(last.Load(Folder(), "lab_QV.xml"), 1);
  EXPECT_EQ(last.FindEntry("pc2")->Description(), "short now");
  EXPECT_EQ(last.LoadNotes().size(), 1u) << "the long name is still kept";
}

// What each form keeps: a legacy text line reads a name with "=" or a
// leading "#", "%" or "?" otherwise, takes a description up to a second
// "=", trims the ends and ends at a line break; the XML form keeps all of
// that but a carriage return. Every entry a form does not refuse reads
// back as it was written.
TEST_F(DeviceListText, EachFormRefusesWhatItCannotReadBackAndKeepsTheRest) {
  struct Case {
    std::string name, description;
    const char* text;  // the text form's reason; null: kept
    const char* xml;   // the XML form's
  } cases[] = {
      {"pc1", "desk by the window", nullptr, nullptr},
      {"pc1", "tabs\tinside", nullptr, nullptr},
      {"pc1", "", nullptr, nullptr},
      {"a=b", "", "reads the text after \"=\" as the description", nullptr},
      {"#pc", "", "reads a line beginning with \"#\" as a comment", nullptr},
      {"%pc", "", "reads a line beginning with \"%\" as a header", nullptr},
      {"?pc", "", "reads a leading \"?\" as \"add the device only once it is found\"", nullptr},
      {"pc?", "", nullptr, nullptr},
      {"pc1", "a = b", "reads a description only up to an \"=\" in it", nullptr},
      {"pc1", "first\nsecond", "keeps a description on one line, without control characters", nullptr},
      {"pc1", "first\r\nsecond", "keeps a description on one line, without control characters",
       "reads a carriage return back as a line feed"},
      {"pc1", " padded ", "does not keep blanks at the ends of a description", nullptr},
      {"pc\n1", "", "keeps a device name on one line, without control characters", nullptr},
  };
  for (const bool textForm : {true, false}) {
    for (const Case& c : cases) {
      const char* expected = textForm ? c.text : c.xml;
      const std::string reason = DeviceListEntryRefusal(c.name, c.description, textForm);
      const std::string label = (textForm ? "text: " : "xml: ") + c.name + "|" + c.description;
      EXPECT_EQ(reason.empty(), expected == nullptr) << label << ": " << reason;
      if (expected != nullptr) {
        EXPECT_NE(reason.find(expected), std::string::npos) << label << ": " << reason;
        continue;
      }
      // Kept: it reads back as written (names are compared as the lists
      // compare them, ignoring ASCII case).
      DeviceListControl list;
      list.SetDirectoryIfEmpty(Folder());
      list.MakeFileName("forms");
      if (textForm) list.SetFileKind(2);
      list.AddEntry(c.name, c.description, false, 1);
      fs::remove(PathOf(list.FileName()));
      ASSERT_EQ(list.Save(), 1) << label;
      DeviceListControl back;
      ASSERT_GE(back.Load(Folder(), list.FileName()), 1) << label;
      ASSERT_EQ(back.Entries().size(), 1u) << label;
      EXPECT_EQ(back.Entries()[0]->Name(), textForm ? TextTools::ToLowerAscii(c.name) : c.name) << label;
      EXPECT_EQ(back.Entries()[0]->Description(), c.description) << label;
      EXPECT_TRUE(back.LoadNotes().empty()) << label;
    }
  }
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

// Lists are shared by the engine and the consoles of the group: new and
// replaced files are 0660 whatever the umask.
TEST_F(DeviceListText, SavedFilesAreGroupShared) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    fs::remove_all(folder_.Path());
    fs::create_directories(folder_.Path());
    const mode_t old = ::umask(mask);
    DeviceListControl text;
    text.SetFileKind(2);
    text.MakeFileName("shared");
    text.SetDirectoryIfEmpty(Folder());
    text.AddEntry("pc1", "", false, 255);
    const int first = text.Save();
    const int again = text.Save();  // replaces its own file
    DeviceListControl xml;
    xml.MakeFileName("shared");
    xml.SetDirectoryIfEmpty(Folder());
    const int xmlSaved = xml.Save();
    ::umask(old);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(again, 1);
    ASSERT_EQ(xmlSaved, 1);
    for (const char* name : {"qv2_pc_shared.txt", "shared_QV.xml"}) {
      EXPECT_EQ(fs::status(PathOf(name)).permissions(),
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write)
          << name;
    }
  }
}

// Each write, flush and rename of a save fails in turn, for a list saved in
// place and for a list saved under a new name: the save answers -2, the list
// at its old path is whole and nothing else is left in the folder. Only when
// the folder's final flush failed is the new file in place beside the old.
TEST_F(DeviceListText, AFailureAtAnyStepOfASaveKeepsTheOldList) {
  const std::string original = "[Quorvantis device List]\r\n# kept\r\npc1\r\n";
  for (const bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "saved under a new name" : "saved in place");
    auto faulty = std::make_shared<test::FaultyFileSystem>();
    const auto save = [&] {
      fs::remove_all(folder_.Path());
      fs::create_directories(folder_.Path());
      WriteFile(PathOf("qv2_pc_keep.txt"), original);
      DeviceListControl list(faulty);
      EXPECT_EQ(list.Load(Folder(), "qv2_pc_keep.txt"), 1);
      list.AddEntry("pc2", "added", false, 255);
      if (rename) list.SetFileKind(1);
      faulty->Reset();
      const int result = list.Save();
      return std::make_pair(result, list.LastStatus());
    };
    ASSERT_EQ(save().first, 1);
    const std::string newName = rename ? "qv2_net_keep.txt" : "qv2_pc_keep.txt";
    const std::string renewed = ReadFile(PathOf(newName));
    const int n = faulty->Operations();
    EXPECT_EQ(n, 4) << "a write, a flush, a rename and the folder's flush";
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(k);
      faulty->FailAt(k);
      const auto [result, status] = save();
      faulty->FailAt(-1);
      EXPECT_EQ(result, -2);
      EXPECT_FALSE(status.IsOk());
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(folder_.Path())) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      if (k == n - 1) {
        EXPECT_EQ(ReadFile(PathOf(newName)), renewed);
        if (rename) {
          EXPECT_EQ(ReadFile(PathOf("qv2_pc_keep.txt")), original);
          EXPECT_EQ(names, (std::vector<std::string>{"qv2_net_keep.txt", "qv2_pc_keep.txt"}));
        }
      } else {
        EXPECT_EQ(ReadFile(PathOf("qv2_pc_keep.txt")), original);
        EXPECT_EQ(names, std::vector<std::string>{"qv2_pc_keep.txt"});
      }
    }
  }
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
