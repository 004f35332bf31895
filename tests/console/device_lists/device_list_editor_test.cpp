#include "console/device_lists/device_list_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/device_list_files.h"
#include "tests/console/device_lists/saved_list.h"
#include "tests/console/domains/domain_model.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class DeviceListEditorTest : public ::testing::Test {
 protected:
  DeviceListEditorTest() {
    auto lab = std::make_unique<DomainWorkGroup>("{lab}", 3, nullptr);
    lab->flags |= kDwgUserDefined;
    model.AppendDomain(std::move(lab));
    auto main = std::make_unique<DomainWorkGroup>("{main}", 4, nullptr);
    main->flags |= kDwgUserDefined;
    model.AppendDomain(std::move(main));
    test::AddMember(model, 1, 100, "pc1", 3, true);
    test::AddMember(model, 1, 101, "ignored-pc", 3, true)->flags |= 1u;
  }
  std::string Folder() const { return folder.Path().string(); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder.Path() / name, std::ios::binary) << text;
  }
  // An XML list "lab" with three entries, saved by the editor's own model.
  void WriteXmlList() {
    ASSERT_EQ(test::SaveXmlList(Folder(), "lab", "Lab", "Lab machines", kNoPreferredDeviceType,
                                {{"PC1", "desk", true}, {"ignored-pc", "", false, 2}, {"ghost", ""}}),
              1);
  }

  test::TempFolder folder;
  EngineData model;
};

TEST(DeviceListFiles, OneMatcherIgnoringCase) {
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {{"lab_QV.xml", 0}, {"LAB_qv.XML", 0}, {"qv2_net_a.txt", 1}, {"QV2_NET_a.TXT", 1},
                        {"qv2_pc_b.txt", 2}, {"Qv2_Pc_b.Txt", 2}, {"qv2_pc_b.xml", -1}, {"lab.xml", -1}};
  for (const Case& c : cases) {
    for (int kind = 0; kind <= 2; ++kind) EXPECT_EQ(MatchesDeviceListKind(kind, c.name), kind == c.kind) << c.name;
  }
}

TEST_F(DeviceListEditorTest, FolderScanLimitsAndOrder) {
  Write("b_QV.xml", "");
  Write("a_qv.xml", "");
  Write("qv2_pc_x.txt", "");
  Write("notes.txt", "");
  fs::create_directory(folder.Path() / "dir_QV.xml");  // not a regular file
  EXPECT_EQ(FindDeviceListFiles(Folder(), true, true, true),
            (std::vector<std::string>{"a_qv.xml", "b_QV.xml", "qv2_pc_x.txt"}));
  EXPECT_EQ(FindDeviceListFiles(Folder(), false, false, true), (std::vector<std::string>{"qv2_pc_x.txt"}));
  // The count runs across the kinds; each kind still looks at one entry.
  EXPECT_LE(FindDeviceListFiles(Folder(), true, true, true, 1).size(), 3u);
  EXPECT_TRUE(FindDeviceListFiles((folder.Path() / "missing").string(), true, true, true).empty());
}

TEST_F(DeviceListEditorTest, EmptyFolderHasNoRows) {
  DeviceListEditor editor(&model);
  EXPECT_EQ(editor.LoadLists(Folder(), true, true, true), 0);
  RowTree tree;
  editor.FillContentList(tree);
  EXPECT_EQ(tree.Size(), 0u);
  EXPECT_EQ(editor.LegacyCount(), 0);
  const DeviceListOverview labels = editor.ShowList(tree, nullptr);
  EXPECT_TRUE(labels.domain.empty() && labels.name.empty() && labels.information.empty());
}

TEST_F(DeviceListEditorTest, LoadsListsLogsBrokenOnesAndFillsTheTree) {
  WriteXmlList();
  Write("qv2_pc_old.txt", "[Quorvantis device List] = old\r\n?pc1 = first\r\n");
  Write("broken_QV.xml", "<not xml");
  DeviceListEditor editor(&model);
  EXPECT_EQ(editor.LoadLists(Folder(), true, true, true), 2);
  EXPECT_NE(std::find(editor.LoadLog().begin(), editor.LoadLog().end(), "-broken_QV.xml"), editor.LoadLog().end());
  EXPECT_NE(std::find(editor.LoadLog().begin(), editor.LoadLog().end(), "+Lab_QV.xml"), editor.LoadLog().end());
  EXPECT_EQ(editor.LegacyCount(), 1);
  RowTree tree;
  editor.FillContentList(tree);
  std::vector<std::string> rows;
  for (const auto row : tree.AllRows()) rows.push_back(tree.Row(row)->caption);
  EXPECT_EQ(rows, (std::vector<std::string>{"Lists", "{lab}", "Legacy", "{pc_old} (Computer)"}));
}

TEST_F(DeviceListEditorTest, ShowListLooksNamesUpOnce) {
  WriteXmlList();
  DeviceListEditor editor(&model);
  ASSERT_EQ(editor.LoadLists(Folder(), true, false, false), 1);
  RowTree tree;
  const DeviceListOverview labels = editor.ShowList(tree, editor.Lists()[0].get());
  EXPECT_EQ(labels.domain, "{lab}");
  EXPECT_EQ(labels.name, "Lab");
  EXPECT_EQ(labels.information, "Lab machines");
  ASSERT_EQ(tree.Size(), 3u);
  const auto rows = tree.AllRows();
  EXPECT_EQ(tree.Row(rows[0])->id, 100);  // found ignoring case: the object id
  EXPECT_EQ(tree.Row(rows[0])->flags, 0x100);
  EXPECT_EQ((*tree.Row(rows[0])->strings)[1], "{lab}");
  EXPECT_EQ(tree.Row(rows[1])->flags, 0x402);  // an ignored device
  EXPECT_EQ((*tree.Row(rows[2])->strings)[1], "");  // not in the model
  EXPECT_EQ(editor.Lists()[0]->FindEntry("pc1")->databaseId, 100u);
}

TEST_F(DeviceListEditorTest, SaveChecksInOrder) {
  DeviceListEditor editor(&model);
  editor.LoadLists(Folder(), true, true, true);
  DeviceListEditorValues values;
  values.listFile = "Office";
  values.domainName = "office";
  values.defaultType = 1;
  struct Case {
    const char* name;
    void (*change)(DeviceListEditorValues&);
    const char* message;
    const char* field;
  };
  const Case cases[] = {
      {"empty name", [](DeviceListEditorValues& v) { v.listFile = ""; }, "Please specify a List name", "List_File"},
      {"slash", [](DeviceListEditorValues& v) { v.listFile = "a/b"; }, "Please specify a List name", "List_File"},
      {"backslash", [](DeviceListEditorValues& v) { v.listFile = "a\\b"; }, "Please specify a List name", "List_File"},
      {"dots", [](DeviceListEditorValues& v) { v.listFile = "a..b"; }, "Please specify a List name", "List_File"},
      {"leading dot", [](DeviceListEditorValues& v) { v.listFile = ".hidden"; }, "Please specify a List name",
       "List_File"},
      {"control", [](DeviceListEditorValues& v) { v.listFile = "a\nb"; }, "Please specify a List name", "List_File"},
      {"3 chars", [](DeviceListEditorValues& v) { v.domainName = "abc"; }, "Please specify a valid Domain name",
       "DomainName"},
      {"63 chars", [](DeviceListEditorValues& v) { v.domainName = std::string(63, 'd'); },
       "Please specify a valid Domain name", "DomainName"},
      {"existing", [](DeviceListEditorValues& v) { v.domainName = "MAIN"; },
       "The domain name already exists. Please specify another Domain name", "DomainName"},
      {"no type", [](DeviceListEditorValues& v) { v.defaultType = -1; }, "Please specify a default device type",
       "ListDefaultType"},
      {"4 chars", [](DeviceListEditorValues& v) { v.domainName = "abcd"; }, "", ""},
      {"62 chars", [](DeviceListEditorValues& v) { v.domainName = std::string(62, 'd'); }, "", ""},
      {"legacy without type", [](DeviceListEditorValues& v) { v.xml = false; v.legacyKind = 1; v.defaultType = -1; },
       "", ""},
  };
  for (const Case& c : cases) {
    DeviceListEditorValues v = values;
    c.change(v);
    std::string field;
    EXPECT_EQ(editor.CheckSave(v, true, &field), c.message) << c.name;
    EXPECT_EQ(field, c.field) << c.name;
  }
  EXPECT_EQ(DeviceListEditor::DomainPresented("abc"), "<Illegal>");
  EXPECT_EQ(DeviceListEditor::DomainPresented("abcd"), "{abcd}");
}

TEST_F(DeviceListEditorTest, SaveWritesTheFileAndDeleteRemovesIt) {
  DeviceListEditor editor(&model);
  editor.LoadLists(Folder(), true, true, true);
  DeviceListEditorValues values;
  values.listFile = "Office";
  values.domainName = "office";
  values.description = "Second floor";
  values.defaultType = 1;
  EXPECT_EQ(DeviceListEditor::EditorFileName(values), "Office_QV.xml");
  ASSERT_EQ(editor.Save(nullptr, values), "");
  EXPECT_TRUE(fs::exists(folder.Path() / "Office_QV.xml"));
  ASSERT_EQ(editor.Lists().size(), 1u);
  values.xml = false;
  values.legacyKind = 0;
  EXPECT_EQ(DeviceListEditor::EditorFileName(values), "qv2_net_Office.txt");
  values.legacyKind = -1;
  EXPECT_EQ(DeviceListEditor::EditorFileName(values), "");

  ASSERT_TRUE(editor.DeleteList(editor.Lists()[0].get()));
  EXPECT_FALSE(fs::exists(folder.Path() / "Office_QV.xml"));
  EXPECT_TRUE(editor.Lists().empty());
  EXPECT_FALSE(editor.DeleteList(nullptr));
}

// A device is refused by the bytes the list's file keeps: a name of 3 to
// 127, a description of up to 159; an entry of any other name would be
// left out of the file at the save.
TEST_F(DeviceListEditorTest, DevicesAreRefusedByTheBytesTheFileKeeps) {
  const struct {
    std::string name;
    bool kept;
  } names[] = {{"ab", false}, {"abc", true}, {"\xC3\xA9", false}, {"\xE6\x9D\xB1", true},
               {std::string(127, 'n'), true}, {std::string(128, 'n'), false}};
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    const std::string why = DeviceListEditor::DeviceNameRefusal(c.name);
    EXPECT_EQ(why.empty(), c.kept);
    DeviceListControl list;
    DeviceListEntry* entry = list.AddEntry(c.name, "", true, kNoPreferredDeviceType);
    EXPECT_EQ(entry->IsValid(), c.kept) << "the file's own rule";
    if (!c.kept) {
      EXPECT_EQ(why, "A device list keeps device names of 3 to 127 bytes; this one has " + std::to_string(c.name.size()));
    }
  }
  EXPECT_EQ(DeviceListEditor::DeviceDescriptionRefusal(std::string(159, 'd')), "");
  EXPECT_EQ(DeviceListEditor::DeviceDescriptionRefusal(std::string(160, 'd')),
            "A device list keeps descriptions of up to 159 bytes; this one has 160");
}

// The device dialog's "Ok" refuses what the list's file cannot keep as
// typed, with the reason and the field: a legacy text list a name with "="
// or a leading "#", "%" or "?" and a description with "=" or a line break
// (each read back otherwise); an XML list keeps them. An edited entry's
// name is the file's own and not checked; its type is not asked in a
// legacy list.
TEST_F(DeviceListEditorTest, ADeviceTheListsFileCannotKeepAsTypedIsRefused) {
  Write("qv2_pc_old.txt", "[Quorvantis device List]\r\npc7 = desk\r\n");
  WriteXmlList();
  DeviceListEditor editor(&model);
  ASSERT_EQ(editor.LoadLists(Folder(), true, true, true), 2);
  DeviceListControl* text = nullptr;
  DeviceListControl* xml = nullptr;
  for (const auto& list : editor.Lists()) (list->IsTextFile() ? text : xml) = list.get();
  ASSERT_TRUE(text != nullptr && xml != nullptr);
  struct Case {
    std::string name, description;
    const char* field;  // of the text list's refusal; null: saved
    const char* reason;
  } cases[] = {
      {"new-pc", "second floor", nullptr, nullptr},
      {"a=b", "", "List_Device", "reads the text after \"=\" as the description"},
      {"#pc9", "", "List_Device", "reads a line beginning with \"#\" as a comment"},
      {"%pc9", "", "List_Device", "reads a line beginning with \"%\" as a header"},
      {"?pc9", "", "List_Device", "reads a leading \"?\" as \"add the device only once it is found\""},
      {"pc9", "room = 4", "List_Description", "reads a description only up to an \"=\" in it"},
      {"pc9", "rack\nshelf", "List_Description", "keeps a description on one line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "|" + c.description);
    DeviceListDeviceValues values{c.name, c.description, 1, true};
    std::string field;
    const std::string refused = DeviceListEditor::CheckDevice(*text, nullptr, values, &field);
    if (c.field == nullptr) {
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_EQ(refused.rfind("The list's file cannot keep this device as typed: a legacy text list ", 0), 0u) << refused;
      EXPECT_NE(refused.find(c.reason), std::string::npos) << refused;
      EXPECT_NE(refused.find("(an XML list keeps it)"), std::string::npos) << refused;
      EXPECT_EQ(field, c.field);
      EXPECT_EQ(editor.SaveDevice(*text, nullptr, values), refused) << "nothing is saved";
    }
    // The XML list keeps every one of them, and reads each back as typed.
    ASSERT_EQ(editor.SaveDevice(*xml, nullptr, values), "");
    DeviceListControl back;
    ASSERT_EQ(back.Load(Folder(), xml->FileName()), 1);
    ASSERT_NE(back.FindEntry(c.name), nullptr);
    EXPECT_EQ(back.FindEntry(c.name)->Description(), c.description);
    xml->FindEntry(c.name)->deleted = 1;
  }
  ASSERT_EQ(text->Entries().size(), 1u) << "no refused device reached the text list";

  // An edited entry: its description is checked, its name is not, and a
  // legacy list asks no type.
  DeviceListEntry* pc7 = text->FindEntry("pc7");
  std::string field;
  EXPECT_NE(DeviceListEditor::CheckDevice(*text, pc7, {"pc7", "a = b", -1, true}, &field), "");
  EXPECT_EQ(field, "List_Description");
  EXPECT_EQ(DeviceListEditor::CheckDevice(*text, pc7, {"pc7", "window", -1, true}), "");
  EXPECT_EQ(DeviceListEditor::CheckDevice(*xml, xml->FindEntry("ghost"), {"ghost", "", -1, true}, &field),
            "Please select a preferred device type");
  EXPECT_EQ(field, "ListDefaultType");
}

// An entry whose description the list could not take keeps it in the
// file when the dialog saves it unchanged (the dialog showed it empty);
// a description typed there replaces it.
TEST_F(DeviceListEditorTest, AnEditLeavesADescriptionTheListCouldNotTakeInTheFile) {
  const std::string longDescription(170, 'd');
  Write("qv2_pc_old.txt", "[Quorvantis device List]\r\npc7 = " + longDescription + "\r\n");
  DeviceListEditor editor(&model);
  ASSERT_EQ(editor.LoadLists(Folder(), true, true, true), 1);
  EXPECT_EQ(editor.LoadNotes(), (std::vector<std::string>{
                                    "qv2_pc_old.txt, line 2: the description of pc7, 170 bytes, longer than the 159 a "
                                    "device list keeps, is left out (the file keeps it)"}));
  DeviceListControl& list = *editor.Lists()[0];
  DeviceListEntry* pc7 = list.FindEntry("pc7");
  ASSERT_EQ(editor.SaveDevice(list, pc7, {"pc7", "", -1, false}), "");
  std::ifstream in(folder.Path() / "qv2_pc_old.txt", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("\r\npc7 = " + longDescription + "\r\n"), std::string::npos) << saved;
  ASSERT_EQ(editor.SaveDevice(list, pc7, {"pc7", "window", -1, false}), "");
  DeviceListControl back;
  ASSERT_EQ(back.Load(Folder(), "qv2_pc_old.txt"), 1);
  EXPECT_EQ(back.FindEntry("pc7")->Description(), "window");
  EXPECT_TRUE(back.LoadNotes().empty());
}

// A description longer than the list keeps is cut on a whole letter,
// never inside a two-byte one.
TEST_F(DeviceListEditorTest, ALongDescriptionIsCutOnAWholeLetter) {
  DeviceListEditor editor(&model);
  editor.LoadLists(Folder(), true, true, true);
  DeviceListEditorValues values;
  values.listFile = "Office";
  values.domainName = "office";
  values.description = "a";
  for (int i = 0; i < 40; ++i) values.description += "\xC3\xA9";  // 81 bytes
  values.defaultType = 1;
  ASSERT_EQ(editor.Save(nullptr, values), "");
  ASSERT_EQ(editor.Lists().size(), 1u);
  std::string kept = "a";
  for (int i = 0; i < 30; ++i) kept += "\xC3\xA9";  // 61 bytes: the 31st letter would end on the 63rd
  EXPECT_EQ(editor.Lists()[0]->Description(), kept);
}

}  // namespace
}  // namespace qv
