#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/records/device_list.h"
#include "common/records/device_list_xml.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> ChildNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (auto child : node.children()) names.emplace_back(child.name());
  return names;
}

class DeviceListXml : public ::testing::Test {
 protected:
  std::string Folder() const { return folder_.Path().string(); }
  fs::path PathOf(const std::string& name) const { return folder_.Path() / name; }
  int Load(DeviceListControl& list, const std::string& name, const std::string& content) {
    WriteFile(PathOf(name), content);
    return list.Load(Folder(), name);
  }

  test::TempFolder folder_;
};

TEST(XmlValues, IntegersAndTexts) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<r><a> 42 </a><b>-7</b><c>x1</c><d/><e>1.5</e><f>+3</f></r>"));
  const auto r = doc.child("r");
  EXPECT_EQ(XmlIntegerValue(r.child("a")), 42);
  EXPECT_EQ(XmlIntegerValue(r.child("b")), -7);
  EXPECT_EQ(XmlIntegerValue(r.child("c")), -1);
  EXPECT_EQ(XmlIntegerValue(r.child("d")), -1);
  EXPECT_EQ(XmlIntegerValue(r.child("e")), -1);
  EXPECT_EQ(XmlIntegerValue(r.child("f")), 3);
  EXPECT_EQ(XmlIntegerValue(r.child("missing")), -1);
  EXPECT_EQ(XmlTextValue(r.child("c")), "x1");
  EXPECT_EQ(XmlTextValue(r.child("missing")), "");
}

TEST_F(DeviceListXml, WritesTheLayoutAndOnlyValidDevices) {
  DeviceListControl list;
  list.MakeFileName("site");
  list.SetDirectoryIfEmpty(Folder());
  list.SetListName("Site");
  list.SetDomainTransfer(false);
  list.SetDefaultDeviceType(3);
  list.SetScanDelay(15);
  list.SetDescription("Main site");
  list.SetComments("# note");
  list.AddEntry("Abc", "three", false, 255);
  list.AddEntry("pc-typed", "", true, 50);  // a type without a name: not written
  list.AddEntry("ab", "", true, 255);       // too short
  list.AddEntry("Printer1", "hall", true, 11);
  ASSERT_EQ(list.Save(), 1);
  EXPECT_EQ(list.FirstSaveDate(), list.LastSaveDate());

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(PathOf("site_QV.xml").c_str()));
  const auto root = doc.document_element();
  EXPECT_STREQ(root.name(), "QuorvantisDeviceList");
  EXPECT_EQ(root.attribute("Version").as_int(), 1);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Head", "Devices"}));
  const auto head = root.child("Head");
  EXPECT_EQ(ChildNames(head), (std::vector<std::string>{"Name", "DomainTransfer", "DefaultDevice", "ScanDelay",
                                                        "Description", "Additional"}));
  EXPECT_EQ(ChildNames(head.child("Additional")),
            (std::vector<std::string>{"SavedBy", "Date", "FirstDate", "Comments"}));
  EXPECT_STREQ(head.child_value("Name"), "Site");
  EXPECT_STREQ(head.child_value("DomainTransfer"), "0");
  EXPECT_STREQ(head.child_value("DefaultDevice"), "3");
  EXPECT_STREQ(head.child_value("ScanDelay"), "15");
  EXPECT_STREQ(head.child("Additional").child_value("SavedBy"), "Quorvantis Pro");
  EXPECT_STREQ(head.child("Additional").child_value("Date"), head.child("Additional").child_value("FirstDate"));
  const std::string date = head.child("Additional").child_value("Date");
  EXPECT_EQ(date, DeviceListXmlDateText(list.LastSaveDate()));
  EXPECT_EQ(date.size(), 19u);  // yyyy-mm-dd hh:nn:ss
  std::vector<std::string> names;
  for (auto device : root.child("Devices").children("Device")) {
    EXPECT_EQ(ChildNames(device),
              (std::vector<std::string>{"Name", "Description", "DelayedCreation", "PreferredDeviceType"}));
    names.emplace_back(device.child_value("Name"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Abc", "Printer1"}));
  const auto printer = root.child("Devices").last_child();
  EXPECT_STREQ(printer.child_value("DelayedCreation"), "1");
  EXPECT_STREQ(printer.child_value("PreferredDeviceType"), "11");
}

TEST_F(DeviceListXml, RoundTripKeepsEverySetting) {
  DeviceListControl list;
  list.MakeFileName("round");
  list.SetDirectoryIfEmpty(Folder());
  list.SetListName("Round & <trip>");
  list.SetDomainTransfer(false);
  list.SetDefaultDeviceType(10);
  list.SetScanDelay(1440);
  list.SetDescription("Größe");
  list.SetComments("line one\nline two");
  list.SetFirstSaveDate(*DateTime::FromCivil({2010, 1, 2, 3, 4, 0, 0}));
  list.AddEntry("MixedCase", "kept as is", false, 1);
  list.AddEntry("second", "", true, 255);
  ASSERT_EQ(list.Save(), 1);

  DeviceListControl back;
  ASSERT_EQ(back.Load(Folder(), "round_QV.xml"), 1);
  EXPECT_EQ(back.ListName(), "Round & <trip>");
  EXPECT_FALSE(back.DomainTransfer());
  EXPECT_EQ(back.DefaultDeviceType(), 10);
  EXPECT_EQ(back.ScanDelay(), 1440u);
  EXPECT_EQ(back.Description(), "Größe");
  EXPECT_EQ(back.SavedBy(), "Quorvantis Pro");
  EXPECT_EQ(back.Comments(), "line one\nline two");
  EXPECT_EQ(back.FirstSaveDate(), *DateTime::FromCivil({2010, 1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(back.LastSaveDate(), list.LastSaveDate());
  EXPECT_EQ(back.Lines(), nullptr);
  const auto entries = back.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->Name(), "MixedCase");
  EXPECT_EQ(entries[0]->Description(), "kept as is");
  EXPECT_EQ(entries[0]->delayedCreation, 0);
  EXPECT_EQ(entries[0]->preferredType, 1);
  EXPECT_EQ(entries[1]->delayedCreation, 1);
  EXPECT_EQ(entries[1]->preferredType, 255);

  // Saving again under the same name replaces the file.
  back.AddEntry("third", "", false, 255);
  ASSERT_EQ(back.Save(), 1);
  DeviceListControl third;
  EXPECT_EQ(third.Load(Folder(), "round_QV.xml"), 1);
  EXPECT_EQ(third.EntryCount(), 3u);
}

TEST_F(DeviceListXml, ReaderToleratesMissingAndOddValues) {
  DeviceListControl list;
  const int result = Load(list, "odd_QV.xml",
                          "<?xml version=\"1.0\"?>\n"
                          "<AnyRoot Version=\"9\">\n"
                          "  <Other><Device><Name>ignored</Name></Device></Other>\n"
                          "  <Devices>\n"
                          "    <Device><Name>bare</Name></Device>\n"
                          "    <Device><Description>no name</Description></Device>\n"
                          "    <Device><Name></Name></Device>\n"
                          "    <Device><Name>typed</Name><DelayedCreation>0</DelayedCreation>"
                          "<PreferredDeviceType>259</PreferredDeviceType></Device>\n"
                          "    <Device><Name>odd</Name><DelayedCreation>x</DelayedCreation>"
                          "<PreferredDeviceType>y</PreferredDeviceType></Device>\n"
                          "    <NotADevice><Name>skip</Name></NotADevice>\n"
                          "  </Devices>\n"
                          "</AnyRoot>\n");
  EXPECT_EQ(result, 1);
  // No head: the defaults stay.
  EXPECT_TRUE(list.DomainTransfer());
  EXPECT_EQ(list.DefaultDeviceType(), 255);
  EXPECT_EQ(list.ScanDelay(), 0u);
  const auto entries = list.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]->Name(), "bare");
  EXPECT_EQ(entries[0]->delayedCreation, 1);
  EXPECT_EQ(entries[0]->preferredType, 255);
  EXPECT_EQ(entries[1]->Name(), "typed");
  EXPECT_EQ(entries[1]->delayedCreation, 0);
  EXPECT_EQ(entries[1]->preferredType, 3);  // the low 8 bits
  EXPECT_EQ(entries[2]->delayedCreation, 1);  // -1 is not 0
  EXPECT_EQ(entries[2]->preferredType, 255);
}

TEST_F(DeviceListXml, HeadValues) {
  struct Case {
    const char* head;
    bool transfer;
    int type;
    unsigned delay;
  };
  const Case cases[] = {
      {"<DomainTransfer>2</DomainTransfer><DefaultDevice>abc</DefaultDevice><ScanDelay>x</ScanDelay>", false, 255, 0},
      {"<DomainTransfer>1</DomainTransfer><DefaultDevice>12</DefaultDevice><ScanDelay>2000</ScanDelay>", true, 12, 0},
      {"<DomainTransfer>0</DomainTransfer><DefaultDevice>-1</DefaultDevice><ScanDelay>30</ScanDelay>", false, 255, 30},
  };
  for (const auto& c : cases) {
    DeviceListControl list;
    ASSERT_EQ(Load(list, "h_QV.xml", std::string("<QuorvantisDeviceList><Head>") + c.head + "</Head></QuorvantisDeviceList>"), 1);
    EXPECT_EQ(list.DomainTransfer(), c.transfer) << c.head;
    EXPECT_EQ(list.DefaultDeviceType(), c.type) << c.head;
    EXPECT_EQ(list.ScanDelay(), c.delay) << c.head;
  }

  DeviceListControl list;
  ASSERT_EQ(Load(list, "a_QV.xml",
                 "<QuorvantisDeviceList><Head>"
                 "<Additional><SavedBy>admin</SavedBy><Date>2011-04-30 10:15:00</Date>"
                 "<FirstDate>2011-04-01</FirstDate><Comments>c1</Comments></Additional>"
                 "<Name>" + std::string(63, 'n') + "</Name>"
                 "<Description>Short</Description>"
                 "</Head></QuorvantisDeviceList>"),
            1);
  EXPECT_EQ(list.SavedBy(), "admin");
  EXPECT_EQ(list.LastSaveDate().DateTimeText(), "2011-04-30, 10:15");
  EXPECT_EQ(list.FirstSaveDate(), *DateTime::FromDate(2011, 4, 1));
  EXPECT_EQ(list.Comments(), "c1");
  EXPECT_EQ(list.ListName(), "");  // 63 characters are refused
  EXPECT_EQ(list.Description(), "Short");
}

TEST_F(DeviceListXml, BrokenOrMissingFilesAnswerMinusOne) {
  DeviceListControl list;
  EXPECT_EQ(Load(list, "bad_QV.xml", "<QuorvantisDeviceList><Head>"), -1);
  EXPECT_EQ(list.LastStatus().Code(), StatusCode::kDamaged);
  EXPECT_NE(list.LastStatus().Text().find(PathOf("bad_QV.xml").string()), std::string::npos);
  EXPECT_NE(list.LastStatus().Text().find(" at byte "), std::string::npos) << list.LastStatus().Text();
  EXPECT_EQ(Load(list, "empty_QV.xml", ""), -1);
  EXPECT_EQ(list.Load(Folder(), "none_QV.xml"), -2);
  DeviceListControl direct;
  EXPECT_EQ(direct.LoadXml(), -1);
}

TEST_F(DeviceListXml, ReadsAnAnsiFile) {
  DeviceListControl list;
  ASSERT_EQ(Load(list, "ansi_QV.xml",
                 "<QuorvantisDeviceList><Devices><Device><Name>K\xF6ln-PC</Name></Device></Devices>"
                 "</QuorvantisDeviceList>"),
            1);
  ASSERT_EQ(list.EntryCount(), 1u);
  EXPECT_EQ(list.Entries()[0]->Name(), "K\xC3\xB6ln-PC");

  // The XML form reads UTF-16 with a byte-order mark, as XML allows.
  const std::string text = "<QuorvantisDeviceList><Devices><Device><Name>pc-16</Name></Device></Devices>"
                           "</QuorvantisDeviceList>";
  std::string utf16 = "\xFF\xFE";
  for (const char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  DeviceListControl wide;
  ASSERT_EQ(Load(wide, "wide_QV.xml", utf16), 1);
  ASSERT_EQ(wide.EntryCount(), 1u);
  EXPECT_EQ(wide.Entries()[0]->Name(), "pc-16");
}

TEST_F(DeviceListXml, ConvertsATextListAndRemovesIt) {
  WriteFile(PathOf("qv2_pc_office.txt"),
            "[Quorvantis device List]\r\n%DELAY: 20\r\n%DESCRIPTION: Office\r\n# c\r\n?pc1 = one\r\npc2\r\n");
  DeviceListControl list;
  ASSERT_EQ(list.Load(Folder(), "qv2_pc_office.txt"), 2);
  list.SetFileKind(0);
  EXPECT_EQ(list.FileName(), "office_QV.xml");
  EXPECT_EQ(list.ListName(), "office");
  ASSERT_EQ(list.Save(), 1);
  EXPECT_FALSE(fs::exists(PathOf("qv2_pc_office.txt")));
  DeviceListControl back;
  ASSERT_EQ(back.Load(Folder(), "office_QV.xml"), 1);
  EXPECT_EQ(back.ListName(), "office");
  EXPECT_EQ(back.ScanDelay(), 20u);
  EXPECT_EQ(back.Description(), "Office");
  EXPECT_EQ(back.Comments(), "# c");
  ASSERT_EQ(back.EntryCount(), 2u);
  EXPECT_EQ(back.Entries()[0]->Name(), "pc1");
  EXPECT_EQ(back.Entries()[0]->delayedCreation, 1);
  // An XML list cannot be turned back into a text list.
  back.SetFileKind(2);
  EXPECT_EQ(back.FileName(), "office_QV.xml");
}

// "qv2_pc_floor_1.txt" and "qv2_pc_floor_2.txt" both convert to
// "floor_QV.xml" (the name is cut at the first "_"). The second conversion
// must not replace the first one's file: it is refused and keeps its text
// list, so no machine of either floor is lost.
TEST_F(DeviceListXml, AConversionToATakenNameIsRefusedAndKeepsTheTextList) {
  WriteFile(PathOf("qv2_pc_floor_1.txt"), "[Quorvantis device List]\r\npc-f1a\r\npc-f1b\r\n");
  const std::string floor2 = "[Quorvantis device List]\r\npc-f2a\r\n";
  WriteFile(PathOf("qv2_pc_floor_2.txt"), floor2);

  DeviceListControl first;
  ASSERT_EQ(first.Load(Folder(), "qv2_pc_floor_1.txt"), 2);
  first.SetFileKind(0);
  ASSERT_EQ(first.Save(), 1);
  EXPECT_FALSE(fs::exists(PathOf("qv2_pc_floor_1.txt")));
  const std::string converted = ReadFile(PathOf("floor_QV.xml"));

  DeviceListControl second;
  ASSERT_EQ(second.Load(Folder(), "qv2_pc_floor_2.txt"), 1);
  second.SetFileKind(0);
  EXPECT_EQ(second.FileName(), "floor_QV.xml");
  EXPECT_EQ(second.Save(), -2);
  EXPECT_EQ(second.LastStatus().Code(), StatusCode::kExists);
  EXPECT_NE(second.LastStatus().Text().find("a file of that name exists"), std::string::npos)
      << second.LastStatus().Text();
  EXPECT_EQ(ReadFile(PathOf("qv2_pc_floor_2.txt")), floor2);
  EXPECT_EQ(ReadFile(PathOf("floor_QV.xml")), converted);
  EXPECT_EQ(second.StoredFullPath(), PathOf("qv2_pc_floor_2.txt").string());

  // Named apart, the second floor converts.
  second.MakeFileName("floor2");
  ASSERT_EQ(second.Save(), 1);
  EXPECT_FALSE(fs::exists(PathOf("qv2_pc_floor_2.txt")));
  DeviceListControl back;
  ASSERT_EQ(back.Load(Folder(), "floor_QV.xml"), 1);
  EXPECT_EQ(back.EntryCount(), 2u);
  ASSERT_EQ(back.Load(Folder(), "floor2_QV.xml"), 1);
  EXPECT_EQ(back.EntryCount(), 1u);

  // A new list is no licence to replace another one either.
  DeviceListControl fresh;
  fresh.MakeFileName("floor");
  fresh.SetDirectoryIfEmpty(Folder());
  fresh.AddEntry("pc-new", "", false, 255);
  EXPECT_EQ(fresh.Save(), -2);
  EXPECT_EQ(ReadFile(PathOf("floor_QV.xml")), converted);
}

TEST_F(DeviceListXml, SaveWithoutAFileNameFails) {
  DeviceListControl list;
  EXPECT_EQ(list.Save(), -1);
  DeviceListControl unwritable;
  unwritable.MakeFileName("x");
  unwritable.SetDirectoryIfEmpty((folder_.Path() / "missing" / "folder").string());
  EXPECT_EQ(unwritable.Save(), -2);
}

}  // namespace
}  // namespace qv
