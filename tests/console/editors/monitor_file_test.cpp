#include "console/editors/monitor_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/records/engine_data_store.h"
#include "console/editors/key_value_file.h"
#include "tests/console/editors/editor_fixture.h"
#include "tests/console/editors/import_files.h"

namespace qv {
namespace {

class MonitorFileTest : public ::testing::Test {
 protected:
  MonitorFileTest() { data.model.store.highestMonitorId = 1; }

  std::string PathOf(const std::string& name) const { return (data.folder.Path() / name).string(); }
  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
    return PathOf(name);
  }
  std::string Export(const MonitorObject& monitor, const std::string& name = "out.ymf") {
    std::vector<std::string> lines;
    WriteMonitorFile(lines, monitor);
    EXPECT_TRUE(SaveKeyValueLines(PathOf(name), lines));
    return PathOf(name);
  }
  std::string Bytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  MonitorFileRead Import(const std::string& path, bool asTemplate = false, bool silent = false) {
    return ReadMonitorFile(host, path, asTemplate, silent);
  }
  // A minimal file of a kind, with extra key lines.
  static std::string File(int kind, const std::string& name, const std::string& extra = "") {
    return "Quorvantis Monitor File\r\nYMF Revision=1\r\nYMF Revision Min=1\r\nType=" + std::to_string(kind) +
           "\r\nVersion=4\r\nName=" + name + "\r\n" + extra;
  }

  test::EditorModel data;
  test::FakeEditorHost host{data};
};

TEST_F(MonitorFileTest, APortMonitorIsWrittenKeyByKeyInOrderWithCrLf) {
  MonitorObject* web = data.AddMonitor(1, kMonitorKindPort, "Web");
  web->Image().revision = 3;
  web->Image().severity = 50;
  web->Image().allowedFailures = 2;
  web->Image().options = 76;
  web->Image().created = TimeTag::FromRaw(0x80001234u);  // the raw word is written signed
  web->SetPort(0, 80, true);
  web->SetPort(1, 443, true);
  EXPECT_EQ(Bytes(Export(*web)),
            "Quorvantis Monitor File\r\nYMF Revision=1\r\nYMF Revision Min=1\r\nType=2\r\nVersion=3\r\n"
            "Severity=50\r\nAllowedFailures=2\r\nOptions=76\r\nCreation=-2147478988\r\nName=Web\r\n"
            "IP Setup=[80][443]\r\nIP Options=[1][1]\r\n");
}

TEST_F(MonitorFileTest, ExportAndImportInTheSameDatabaseAddsANewRecordUnderAFreeName) {
  MonitorObject* web = data.AddMonitor(1, kMonitorKindPort, "Web", kMonitorNotifyWhenCleared);
  web->Image().revision = 7;
  web->Image().created = TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({2020, 1, 2, 3, 4})));
  web->SetPort(0, 8080, true);
  const std::string path = Export(*web);

  const MonitorFileRead read = Import(path);
  ASSERT_EQ(read.result, kMonitorFileAdded);
  EXPECT_EQ(read.id, 2);
  EXPECT_EQ(read.name, "Web (2)");
  EXPECT_EQ(read.message, "A monitor with the same name already exists. The new name has been appended with (2)");
  ASSERT_EQ(host.messages.shown.size(), 1u);
  EXPECT_EQ(host.messages.shown[0].icon, MessageIcon::kInformation);
  const MonitorObject* copy = data.model.FirstMonitor();  // linked at the head
  ASSERT_EQ(copy->Id(), 2);
  EXPECT_EQ(copy->Image().revision, 8);
  EXPECT_EQ(copy->Image().created, web->Image().created);
  EXPECT_EQ(copy->Image().modified.Raw(), TimeTag::Pack(host.Now()));
  EXPECT_EQ(copy->Image().options, kMonitorNotifyWhenCleared);
  EXPECT_EQ(copy->Image().ports.ports[0], 8080);
  EXPECT_EQ(copy->Image().ports.portOptions[0], 1);
  EXPECT_EQ(data.CommittedKinds(), std::vector<std::string>{"Monitor"});
  EXPECT_EQ(host.monitorsChanged, 1);

  EXPECT_EQ(Import(path).name, "Web (3)");
  EXPECT_EQ(Import(path).name, "Web (4)");
  EXPECT_EQ(data.model.store.highestMonitorId, 4);
}

TEST_F(MonitorFileTest, ARangeKeepsItsExceptionsAndAPortMonitorWithoutPortsReadsAsPingOnly) {
  MonitorObject* range = data.AddMonitor(1, kMonitorKindIpRange, "Lab");
  range->Image().ports.firstAddress = 0xC0A80A01;  // 192.168.10.1, above 2^31
  range->Image().ports.lastAddress = 0xC0A80A06;
  range->Image().ports.rangeFlags[1] = 1;
  range->Image().ports.rangeFlags[3] = 1;
  range->Image().ports.rangeFlags[10] = 1;  // outside the range: not written
  std::vector<std::string> lines;
  WriteMonitorFile(lines, *range);
  const KeyValueFile file(lines);
  EXPECT_EQ(file.Value("IP From"), "3232238081");
  EXPECT_EQ(file.Value("IP Flags"), "[0][1][0][1][0][0]");
  EXPECT_EQ(file.Value("IP Setup"), "");

  ASSERT_EQ(Import(Export(*range)).result, kMonitorFileAdded);
  const MonitorImage& read = data.model.FirstMonitor()->Image();
  EXPECT_EQ(read.ports.firstAddress, 0xC0A80A01u);
  EXPECT_EQ(read.ports.lastAddress, 0xC0A80A06u);
  EXPECT_EQ(std::vector<int>(read.ports.rangeFlags, read.ports.rangeFlags + 11),
            (std::vector<int>{0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

  MonitorObject* ping = data.AddMonitor(5, kMonitorKindPort, "Ping only");
  lines.clear();
  WriteMonitorFile(lines, *ping);
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("IP ", 0), std::string::npos) << line;
  ASSERT_EQ(Import(Export(*ping)).result, kMonitorFileAdded);
  EXPECT_EQ(data.model.FirstMonitor()->Image().ports.ports[0], 0);
}

TEST_F(MonitorFileTest, AUserMonitorLosesItsNotificationChoiceAndEveryValueKeepsOnlyItsFirstLine) {
  MonitorObject* user = data.AddMonitor(1, kMonitorKindUserLogin, "Logins", kMonitorNotifyUser);
  MonitorImage& image = user->Image();
  image.query.valueKind = 2;  // defined maximum
  image.query.comparison = 3;
  image.user.channel = kChannelMail | kChannelMessageService;
  user->SetExpectedText("Log off elsewhere\r\nQuery Warn=9");
  std::vector<std::string> lines;
  WriteMonitorFile(lines, *user);
  EXPECT_EQ(KeyValueFile(lines).Value("Query Response"), "Log off elsewhere");
  EXPECT_EQ(KeyValueFile(lines).Value("Query Data"), "0");

  ASSERT_EQ(Import(Export(*user)).result, kMonitorFileAdded);
  const MonitorObject& read = *data.model.FirstMonitor();
  EXPECT_EQ(read.ExpectedText(), "Log off elsewhere");
  EXPECT_EQ(read.Image().query.comparison, 3);
  EXPECT_EQ(read.Image().user.channel, 0);
  EXPECT_TRUE(read.HasOption(kMonitorNotifyUser));
}

TEST_F(MonitorFileTest, QueryValuesAndRangeAddressesReadWithEitherDecimalSeparator) {
  struct Case {
    std::string extra;
    double real;
  };
  for (const Case& c : {Case{"Query Datatype=3\r\nQuery Data=2,5\r\n", 2.5}, Case{"Query Datatype=5\r\nQuery Data=2.25\r\n", 2.25}}) {
    SCOPED_TRACE(c.extra);
    ASSERT_EQ(Import(WriteFile("q.ymf", File(kMonitorKindSnmp, "Oid", "Query Who=1.3.6.1\r\n" + c.extra)), false, true)
                  .result,
              kMonitorFileAdded);
    EXPECT_EQ(data.model.FirstMonitor()->Image().query.expectedNumber, c.real);
    EXPECT_EQ(data.model.FirstMonitor()->Location(), "1.3.6.1");
  }
  ASSERT_EQ(Import(WriteFile("r.ymf", File(kMonitorKindIpRange, "Range", "IP From=3232238081,0\r\nIP To=3232238090\r\n")))
                .result,
            kMonitorFileAdded);
  EXPECT_EQ(data.model.FirstMonitor()->Image().ports.firstAddress, 0xC0A80A01u);

  // Written and read back: the shortest text of the real.
  MonitorObject* snmp = data.AddMonitor(9, kMonitorKindSnmp, "Load");
  snmp->Image().query.valueKind = 3;
  snmp->Image().query.expectedNumber = 0.1;
  std::vector<std::string> lines;
  WriteMonitorFile(lines, *snmp);
  EXPECT_EQ(KeyValueFile(lines).Value("Query Data"), "0.1");
}

TEST_F(MonitorFileTest, TitleAndRevisionChecksComeBeforeAnyIdIsUsed) {
  struct Case {
    std::string file;
    int result;
    std::string message;
  };
  const std::string tail = "Type=2\r\nName=X\r\n";
  const std::vector<Case> cases = {
      {"Quorvantis Monitor File\r\nYMF Revision Min=1 \r\n" + tail, kMonitorFileTooNew,
       "This version of Quorvantis cannot parse the Monitor File. Please upgrade"},
      {"Quorvantis Monitor File\r\nYMF Revision Min=10\r\n" + tail, kMonitorFileTooNew, ""},
      {"Quorvantis Monitor File\r\nYMF Revision Min=1.1\r\n" + tail, kMonitorFileTooNew, ""},
      {"Quorvantis Monitor File\r\nYMF Revision Min=2\r\n" + tail, kMonitorFileTooNew, ""},
      {"quorvantis monitor file\r\nYMF Revision Min=1\r\n" + tail, kMonitorFileNotMonitorFile,
       "Error: Not a valid monitor file"},
      {"Quorvantis Monitor File\r\nYMF Revision=1\r\n" + tail, kMonitorFileNotMonitorFile, ""},
      {"Quorvantis Monitor File\r\nYMF Revision Min=\r\n" + tail, kMonitorFileNotMonitorFile, ""},
      {"Quorvantis Response File\r\nYRF Revision Min=1\r\n" + tail, kMonitorFileNotMonitorFile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const MonitorFileRead read = Import(WriteFile("bad.ymf", c.file), false, true);
    EXPECT_EQ(read.result, c.result);
    if (!c.message.empty()) { EXPECT_EQ(read.message, c.message); }
  }
  EXPECT_TRUE(host.messages.shown.empty());  // silent
  EXPECT_EQ(Import(PathOf("none.ymf")).result, kMonitorFileMissing);
  EXPECT_EQ(data.model.FirstMonitor(), nullptr);
  EXPECT_EQ(data.model.store.highestMonitorId, 1);

  // Lower-case keys, other line ends and old minimum revisions are read.
  for (const std::string minimum : {"1", "0", "05", "01"}) {
    const MonitorFileRead read =
        Import(WriteFile("ok.ymf", "Quorvantis Monitor File\nymf revision min=" + minimum + "\rtype=5\nname=Disk\n"));
    EXPECT_EQ(read.result, kMonitorFileAdded) << minimum;
  }
  EXPECT_EQ(data.model.FirstMonitor()->Kind(), kMonitorKindDiskMemory);
  EXPECT_EQ(data.model.FirstMonitor()->GetName(), "Disk (4)");
}

TEST_F(MonitorFileTest, AParseErrorAddsNothingButUsesItsId) {
  const MonitorFileRead read = Import(WriteFile("r.ymf", File(kMonitorKindIpRange, "Range", "IP To=5\r\n")));
  EXPECT_EQ(read.result, kMonitorFileParseError);
  EXPECT_EQ(read.id, 2);
  ASSERT_EQ(host.messages.shown.size(), 1u);
  EXPECT_EQ(host.messages.shown[0].text, "Error parsing data. The file is not valid");
  EXPECT_EQ(data.model.FirstMonitor(), nullptr);
  EXPECT_TRUE(data.CommittedKinds().empty());
  EXPECT_EQ(data.model.store.highestMonitorId, 2);
  EXPECT_EQ(Import(WriteFile("s.ymf", File(kMonitorKindSnmp, "S", "Query Datatype=3\r\nQuery Data=abc\r\n"))).result,
            kMonitorFileParseError);
  EXPECT_EQ(data.model.store.highestMonitorId, 3);
}

TEST_F(MonitorFileTest, TheFilesOptionWordLosesTheDeletedBitAndTheConversionMarks) {
  const std::string options = "Options=" + std::to_string(0xF0000001u) + "\r\n";
  ASSERT_EQ(Import(WriteFile("d.ymf", File(kMonitorKindPort, "Gone", options))).result, kMonitorFileAdded);
  EXPECT_EQ(data.model.FirstMonitor()->Options(), kMonitorTemplate | kMonitorPaused);
  ASSERT_EQ(Import(WriteFile("t.ymf", File(kMonitorKindPort, "Plain", "Options=76\r\n")), true).result,
            kMonitorFileAdded);
  EXPECT_EQ(data.model.FirstMonitor()->Options(), 76u | kMonitorTemplate);
  // The visible record is the one found by name: no invisible one was added.
  EXPECT_NE(data.model.FindMonitorByName("Gone", false, false, true), nullptr);
}

TEST_F(MonitorFileTest, DeniedChangesAndAFullIdRangeAddNothing) {
  const std::string path = WriteFile("p.ymf", File(kMonitorKindPort, "P"));
  host.changeDenied = true;
  EXPECT_EQ(Import(path).result, kMonitorFileDenied);
  EXPECT_EQ(data.model.store.highestMonitorId, 1);
  host.changeDenied = false;
  data.model.store.highestMonitorId = 0x7FFF;
  const MonitorFileRead read = Import(path);
  EXPECT_EQ(read.result, kMonitorFileNoMoreIds);
  EXPECT_EQ(read.message, "No more monitor ids are available in this database");
  EXPECT_EQ(data.model.FirstMonitor(), nullptr);
  EXPECT_EQ(data.model.store.highestMonitorId, 0x7FFF);
}

TEST_F(MonitorFileTest, AWindows1252NameIsReadAsUtf8AndCutTo31Bytes) {
  ASSERT_EQ(Import(WriteFile("w.ymf", File(kMonitorKindPort, "Caf\xE9 on the fourth floor, rac!\xE9"))).result,
            kMonitorFileAdded);
  // 32 bytes in UTF-8, the last character's two bytes across the 31st: it
  // is left out whole.
  EXPECT_EQ(data.model.FirstMonitor()->GetName(), "Caf\xC3\xA9 on the fourth floor, rac!");
}

TEST_F(MonitorFileTest, ANameCutToItsFieldStaysUniqueOnEveryImport) {
  // Longer than the 31 bytes the record holds; the second table entry puts
  // a two-byte letter where a suffix's cut falls.
  const struct {
    std::string name;
    std::vector<std::string> expected;
  } cases[] = {
      {"Disk space on the accounting file servers",
       {"Disk space on the accounting fi", "Disk space on the accountin (2)", "Disk space on the accountin (3)"}},
      {"Disk space on the accounti\xC3\xA9 servers",
       {"Disk space on the accounti\xC3\xA9 se", "Disk space on the accounti (2)", "Disk space on the accounti (3)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::EditorModel model;
    model.model.store.highestMonitorId = 1;
    test::FakeEditorHost importer{model};
    const std::string path = WriteFile("long.ymf", File(kMonitorKindPort, c.name));
    for (const std::string& expected : c.expected) {
      const MonitorFileRead read = ReadMonitorFile(importer, path, false, true);
      ASSERT_EQ(read.result, kMonitorFileAdded);
      EXPECT_EQ(read.name, expected);
      EXPECT_EQ(model.model.FirstMonitor()->GetName(), expected);
    }
  }
}

TEST(ParseBracketList, ElementsUpToTheMaximumTheirLowBits) {
  struct Case {
    std::string text;
    int maximum;
    std::vector<int> words;
  };
  const std::vector<Case> cases = {
      {"", 8, {}},
      {"[1][0][1]", 8, {1, 0, 1}},
      {"[80][443][3389]", 2, {80, 443}},
      {"[70000][ 22]", 8, {4464, 22}},
      {"[80]junk[x][443", 8, {80, 0, 443}},
      {"80", 8, {0}},
  };
  for (const Case& c : cases) {
    std::uint16_t words[8] = {};
    const int n = ParseBracketList(c.text, c.maximum, words);
    EXPECT_EQ(std::vector<int>(words, words + n), c.words) << c.text;
  }
  std::uint8_t bytes[4] = {};
  ASSERT_EQ(ParseBracketList("[300][1]", 4, bytes), 2);
  EXPECT_EQ(bytes[0], 44);
}

TEST_F(MonitorFileTest, TheShippedTemplatesInstallOnceAndADeletedOneReturns) {
  const std::string folder = std::string(QV_TEST_SOURCE_DIR) + "/console/Templates";
  EXPECT_EQ(InstallMonitorTemplates(host, folder), 10);
  int templates = 0;
  for (const MonitorObject* m = data.model.FirstMonitor(); m != nullptr; m = m->Next()) {
    EXPECT_TRUE(m->HasOption(kMonitorTemplate)) << m->GetName();
    EXPECT_EQ(m->Image().revision, 1) << m->GetName();
    ++templates;
  }
  EXPECT_EQ(templates, 10);
  const MonitorObject* https = data.model.FindMonitorByName("Web, Secure (HTTPS)", false, false, true);
  ASSERT_NE(https, nullptr);
  EXPECT_EQ(https->Image().ports.ports[0], 443);
  const MonitorObject* disk = data.model.FindMonitorByName("Warn upon high disk usage", false, false, true);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->Image().diskMemory.diskRelative, 15u | 10u << 16);
  const MonitorObject* ping = data.model.FindMonitorByName("ping", false, false, true);
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->Image().ports.ports[0], 0);
  EXPECT_NE(data.model.FindMonitorByName("MSSQL Service Monitorr", false, false, true), nullptr);
  EXPECT_TRUE(host.messages.shown.empty());

  EXPECT_EQ(InstallMonitorTemplates(host, folder + "/"), 0);
  data.model.FindMonitorByName("MySQL", false, false, true)->Image().options |= kMonitorDeleted;
  EXPECT_EQ(InstallMonitorTemplates(host, folder), 1);
  EXPECT_EQ(data.model.FirstMonitor()->GetName(), "MySQL");
  EXPECT_EQ(InstallMonitorTemplates(host, PathOf("no-such-folder")), 0);
}

TEST_F(MonitorFileTest, TemplatesInstallIntoAModelWithoutAnEditor) {
  EXPECT_EQ(InstallMonitorTemplates(data.model, std::string(QV_TEST_SOURCE_DIR) + "/console/Templates/"), 10);
  EXPECT_EQ(data.CommittedKinds(), std::vector<std::string>(10, "Monitor"));
  EXPECT_EQ(data.model.store.highestMonitorId, 11);
}

// An import reads a regular file of at most 64 KiB: a named pipe, a link to
// a device, a folder and a larger file are refused at once with the reason,
// and take no id.
TEST_F(MonitorFileTest, OnlyARegularFileWithinTheSizeLimitIsRead) {
  const std::string valid = File(kMonitorKindPort, "Web", "IP Setup=[80]\r\n");
  for (const test::UnreadableImport& file : test::UnreadableImports(data.folder.Path(), valid, "ymf")) {
    SCOPED_TRACE(file.what);
    host.messages.shown.clear();
    const MonitorFileRead read = test::ReadWithinTenSeconds(file.path, [&] { return Import(file.path); });
    EXPECT_EQ(read.result, kMonitorFileUnreadable);
    EXPECT_EQ(read.id, 0);
    ASSERT_EQ(host.messages.shown.size(), 1u);
    EXPECT_EQ(host.messages.shown[0].text.rfind("The file cannot be imported: ", 0), 0u) << host.messages.shown[0].text;
    EXPECT_NE(host.messages.shown[0].text.find(file.reason), std::string::npos) << host.messages.shown[0].text;
    EXPECT_EQ(host.messages.shown[0].icon, MessageIcon::kError);
  }
  EXPECT_EQ(data.model.store.highestMonitorId, 1);
  EXPECT_TRUE(data.CommittedKinds().empty());
  EXPECT_EQ(Import(test::ImportAtTheLimit(data.folder.Path(), valid, "ymf")).result, kMonitorFileAdded);
  EXPECT_EQ(data.model.FirstMonitor()->Image().ports.ports[0], 80);
}

// A "Type" no monitor kind has would be dropped by the model and the engine:
// the import refuses it with the reason and uses no id.
TEST_F(MonitorFileTest, AnUnknownTypeIsRefusedBeforeItTakesAnId) {
  for (const char* type : {"7", "193", "258", "-1", ""}) {
    SCOPED_TRACE(type);
    host.messages.shown.clear();
    const std::string path = WriteFile("odd.ymf", "Quorvantis Monitor File\r\nYMF Revision Min=1\r\nType=" +
                                                       std::string(type) + "\r\nName=Odd\r\n");
    const MonitorFileRead read = Import(path);
    EXPECT_EQ(read.result, kMonitorFileUnknownKind);
    EXPECT_EQ(read.id, 0);
    ASSERT_EQ(host.messages.shown.size(), 1u);
    const std::string shown = std::string("The monitor type ") + (*type != 0 ? type : "0") +
                              " is unknown to this version of Quorvantis. The monitor was not imported.";
    EXPECT_EQ(host.messages.shown[0].text, shown);
    EXPECT_EQ(read.message, shown);
  }
  EXPECT_EQ(data.model.store.highestMonitorId, 1);
  EXPECT_EQ(data.model.FindMonitorByName("Odd", false, false, true), nullptr);
  EXPECT_TRUE(data.CommittedKinds().empty());
  // Silent (templates): refused the same, nothing shown.
  host.messages.shown.clear();
  EXPECT_EQ(Import(PathOf("odd.ymf"), true, true).result, kMonitorFileUnknownKind);
  EXPECT_TRUE(host.messages.shown.empty());
  const MonitorFileRead next = Import(WriteFile("ok.ymf", File(kMonitorKindPort, "Ok")));
  EXPECT_EQ(next.result, kMonitorFileAdded);
  EXPECT_EQ(next.id, 2);
}

// A number outside what its field holds is taken as the nearest bound, and
// the import says which.
TEST_F(MonitorFileTest, NumbersOutsideTheirFieldAreClampedAndNamed) {
  const std::string port = File(kMonitorKindPort, "Ports",
                                "Severity=251\r\nAllowedFailures=300\r\nOptions=-4\r\nIP Setup=[70000][443]\r\n"
                                "IP Options=[1][300]\r\n");
  MonitorFileRead read = Import(WriteFile("ports.ymf", port));
  ASSERT_EQ(read.result, kMonitorFileAdded);
  const MonitorImage& stored = data.model.FirstMonitor()->Image();
  EXPECT_EQ(stored.severity, 99);
  EXPECT_EQ(stored.allowedFailures, 255);
  EXPECT_EQ(stored.options, 0u);
  EXPECT_EQ(stored.ports.ports[0], 65535);
  EXPECT_EQ(stored.ports.ports[1], 443);
  EXPECT_EQ(stored.ports.portOptions[1], 255);
  std::vector<std::string> texts;
  for (const ClampedValue& value : read.clamped) texts.push_back(value.Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"Severity: 251 lies outside 0 to 99; 99 was used",
                                             "AllowedFailures: 300 lies outside 0 to 255; 255 was used",
                                             "Options: -4 lies outside 0 to 4294967295; 0 was used",
                                             "IP Setup: 70000 lies outside 0 to 65535; 65535 was used",
                                             "IP Options: 300 lies outside 0 to 255; 255 was used"}));
  ASSERT_EQ(host.messages.shown.size(), 1u);
  EXPECT_EQ(host.messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(host.messages.shown[0].text,
            "Values of the file that a monitor cannot hold were changed:\nSeverity: 251 lies outside 0 to 99; 99 was "
            "used\nAllowedFailures: 300 lies outside 0 to 255; 255 was used\nOptions: -4 lies outside 0 to "
            "4294967295; 0 was used\nIP Setup: 70000 lies outside 0 to 65535; 65535 was used\nIP Options: 300 "
            "lies outside 0 to 255; 255 was used");

  read = Import(WriteFile("range.ymf", File(kMonitorKindIpRange, "Range",
                                             "Severity=50\r\nIP From=-5\r\nIP To=5000000000\r\n"
                                             "IP Flags=[1][256]\r\nCreation=99999999999\r\n")));
  ASSERT_EQ(read.result, kMonitorFileAdded);
  const MonitorImage& range = data.model.FirstMonitor()->Image();
  EXPECT_EQ(range.ports.firstAddress, 0u);
  EXPECT_EQ(range.ports.lastAddress, 0xFFFFFFFFu);
  EXPECT_EQ(range.ports.rangeFlags[1], 255);
  EXPECT_EQ(range.created.Raw(), 0xFFFFFFFFu);
  ASSERT_EQ(read.clamped.size(), 4u);
  EXPECT_EQ(read.clamped[0].key, "Creation");
  EXPECT_EQ(read.clamped[1].key, "IP From");
  EXPECT_EQ(read.clamped[2].key, "IP To");
  EXPECT_EQ(read.clamped[3].key, "IP Flags");
  // A file within every range says nothing more.
  host.messages.shown.clear();
  read = Import(WriteFile("fine.ymf", File(kMonitorKindPort, "Fine", "Severity=99\r\nIP Setup=[65535]\r\n")));
  EXPECT_TRUE(read.clamped.empty());
  EXPECT_TRUE(host.messages.shown.empty());
}

}  // namespace
}  // namespace qv
