// The renderer and the reader of object texts, and what the record
// functions that cut WMI's own texts read from what the renderer writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/records/wmi_object_text.h"
#include "interface_library/wmi/wmi_object_text_reader.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"
#include "interface_library/wmi/wmi_schema.h"
#include "platform/file_system.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using V = WmiValue;

WmiObject Process() {
  WmiObject object = WmiSchema::Standard().Find("Win32_Process")->SpawnInstance();
  EXPECT_EQ(object.Put("Caption", V::Text("notepad.exe")), 0);
  EXPECT_EQ(object.Put("CommandLine", V::Text("\"C:\\Windows\\notepad.exe\" a.txt")), 0);
  EXPECT_EQ(object.Put("CreationDate", V::Text("20101231235959.000000+060")), 0);
  EXPECT_EQ(object.Put("Handle", V::Text("1234")), 0);
  EXPECT_EQ(object.Put("Priority", V::Signed(8)), 0);
  EXPECT_EQ(object.Put("ProcessId", V::Signed(1234)), 0);
  EXPECT_EQ(object.Put("WorkingSetSize", V::Text("18446744073709551615")), 0);
  return object;
}

TEST(RenderWmiObjectText, WritesTheFormWmiAnswersIn) {
  WmiObject object("Win32_Thing");
  object.Add({"Name", CimType::kString, false, V::Text("a \"b\" \\c\nd\x01" "f\b")});
  object.Add({"Missing", CimType::kString, false, V::Null()});
  object.Add({"Count", CimType::kUint32, false, V::Unsigned(5)});
  object.Add({"Offset", CimType::kSint16, false, V::Signed(-3)});
  object.Add({"Size", CimType::kUint64, false, V::Unsigned(5000000000u)});
  object.Add({"Delta", CimType::kSint64, false, V::Signed(-1)});
  object.Add({"Enabled", CimType::kBoolean, false, V::Boolean(true)});
  object.Add({"Ratio", CimType::kReal64, false, V::Real(2.0)});
  object.Add({"Small", CimType::kReal32, false, V::Real(static_cast<float>(0.1))});
  object.Add({"Codes", CimType::kUint16, true, V::Array({V::Unsigned(1), V::Unsigned(2)})});
  object.Add({"Names", CimType::kString, true, V::Array({V::Text("x"), V::Text("y")})});
  object.Add({"None", CimType::kString, true, V::Array({})});
  object.Add({"Since", CimType::kDateTime, false, V::Text("20101231235959.000000+060")});
  EXPECT_EQ(RenderWmiObjectText(object),
            "instance of Win32_Thing {\n"
            "\tName = \"a \\\"b\\\" \\\\c\\nd\\x0001f\\b\";\n"
            "\tCount = 5;\n"
            "\tOffset = -3;\n"
            "\tSize = \"5000000000\";\n"
            "\tDelta = \"-1\";\n"
            "\tEnabled = TRUE;\n"
            "\tRatio = 2.0;\n"
            "\tSmall = 0.1;\n"
            "\tCodes = {1, 2};\n"
            "\tNames = {\"x\", \"y\"};\n"
            "\tNone = {};\n"
            "\tSince = \"20101231235959.000000+060\";\n"
            "};");
  EXPECT_EQ(RenderWmiObjectText(WmiObject("Empty")), "instance of Empty {\n};");
}

TEST(RenderWmiObjectText, OutParametersCarryTheReturnValue) {
  WmiObject out = WmiSchema::Standard().Find("Win32_Process")->FindMethod("Create")->SpawnOutParameters();
  ASSERT_EQ(out.Put("ProcessId", V::Signed(4012)), 0);
  ASSERT_EQ(out.Put("ReturnValue", V::Signed(0)), 0);
  const std::string text = RenderWmiObjectText(out);
  EXPECT_EQ(text, "instance of __PARAMETERS {\n\tProcessId = 4012;\n\tReturnValue = 0;\n};");
  EXPECT_NE(text.find("ReturnValue = 0"), std::string::npos);
}

// What the renderer writes, the record functions read as they read WMI's.
TEST(RenderWmiObjectText, ReadsBackThroughTheRecordFunctions) {
  const std::string text = RenderWmiObjectText(Process());
  std::vector<std::string> lines;
  SplitWmiObjectText(text, lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Caption = \"notepad.exe\"",
                                             "CommandLine = \"\\\"C:\\\\Windows\\\\notepad.exe\\\" a.txt\"",
                                             "CreationDate = \"20101231235959.000000+060\"", "Handle = \"1234\"",
                                             "Priority = 8", "ProcessId = 1234",
                                             "WorkingSetSize = \"18446744073709551615\""}));
  EXPECT_EQ(FindWmiPropertyValue(lines, "ProcessId"), "1234");
  EXPECT_EQ(FindWmiPropertyValue(lines, "WorkingSetSize"), "18446744073709551615");
  EXPECT_EQ(GetWmiPropertyValue(text, "Caption"), "notepad.exe");
  EXPECT_EQ(GetWmiPropertyValue(text, "Priority"), "8");
  EXPECT_EQ(ParseCimDateTime(GetWmiPropertyValue(text, "CreationDate")).Value(),
            DateTime::FromCivil({2010, 12, 31, 23, 59, 59, 0})->Value());

  WmiObject pair("Win32_Process");
  pair.Add({"Name", CimType::kString, false, V::Text("notepad.exe")});
  pair.Add({"ProcessId", CimType::kUint32, false, V::Unsigned(1234)});
  std::vector<std::string> display;
  FormatWmiObjectLine("SELECT Name, ProcessId FROM Win32_Process", RenderWmiObjectText(pair), display);
  EXPECT_EQ(display, std::vector<std::string>{"[notepad.exe]|1234"});
}

TEST(WmiObjectTextReader, ReadsBackWhatTheRendererWrites) {
  WmiObject thing("Win32_Thing");  // a class the schema does not know: typed by the written form
  thing.Add({"Text", CimType::kString, false, V::Text("tab\there \"q\" back\\ \x7f end \x01" "abc \x02" "9")});
  thing.Add({"Small", CimType::kSint32, false, V::Signed(-2147483648LL)});
  thing.Add({"Big", CimType::kUint32, false, V::Unsigned(4294967295u)});
  thing.Add({"Real", CimType::kReal64, false, V::Real(-1.5e-300)});
  thing.Add({"Flag", CimType::kBoolean, false, V::Boolean(false)});
  thing.Add({"List", CimType::kSint32, true, V::Array({V::Signed(-1), V::Signed(7)})});
  thing.Add({"Empty", CimType::kString, true, V::Array({})});

  const std::vector<WmiObject> objects = {Process(), thing, WmiObject("Nothing")};
  std::string file;
  for (const WmiObject& object : objects) file += RenderWmiObjectText(object) + "\n";
  const Result<std::vector<WmiObject>> read = ReadWmiObjectText(file, "file");
  ASSERT_TRUE(read) << read.GetStatus().Text();
  ASSERT_EQ(read->size(), 3u);
  // Null properties are left out of the text and so out of the objects read.
  WmiObject process("Win32_Process");
  for (const WmiProperty& property : objects[0].Properties()) {
    if (!property.value.IsNull()) process.Add(property);
  }
  EXPECT_EQ((*read)[0], process);
  EXPECT_EQ((*read)[1], thing);
  EXPECT_EQ((*read)[2], WmiObject("Nothing"));
}

TEST(WmiObjectTextReader, ReadsWmisOwnLayoutCommentsAndEscapes) {
  const std::string text =
      "// captured from pc1\n"
      "\ninstance of Win32_Service\n{\n"
      "\tAcceptStop = true;\n"
      "\tExitCode = 0x10;\n"
      "\tName = \"Spo\" ;\n"
      "\t/* a note */ DisplayName = \"\\x41\\x00e9\\'\\r\";\n"
      "\tDescription = NULL;\n"
      "\tServiceSpecificExitCode = +7;\n"
      "};\n";
  const Result<std::vector<WmiObject>> read = ReadWmiObjectText(text, "file");
  ASSERT_TRUE(read) << read.GetStatus().Text();
  ASSERT_EQ(read->size(), 1u);
  const WmiObject& service = (*read)[0];
  EXPECT_EQ(*service.Get("AcceptStop"), V::Boolean(true));
  EXPECT_EQ(*service.Get("ExitCode"), V::Unsigned(16));
  EXPECT_EQ(*service.Get("DisplayName"), V::Text("A\xC3\xA9'\r"));
  EXPECT_TRUE(service.Get("Description")->IsNull());
  EXPECT_EQ(*service.Get("ServiceSpecificExitCode"), V::Unsigned(7));
  EXPECT_EQ(service.Find("Name")->type, CimType::kString);
  EXPECT_EQ(service.Find("ExitCode")->type, CimType::kUint32);
}

TEST(WmiObjectTextReader, TypesValuesThroughTheSchema) {
  const Result<std::vector<WmiObject>> read = ReadWmiObjectText(
      "instance of win32_operatingsystem {\n\tfreephysicalmemory = \"4194304\";\n\tOSLanguage = 1033;\n"
      "\tMUILanguages = {\"en-US\"};\n\tInstallDate = \"20100315101500.000000+060\";\n};",
      "file");
  ASSERT_TRUE(read) << read.GetStatus().Text();
  const WmiObject& system = (*read)[0];
  // The declared name's spelling and type.
  EXPECT_EQ(system.Properties()[0].name, "FreePhysicalMemory");
  EXPECT_EQ(system.Properties()[0].type, CimType::kUint64);
  EXPECT_EQ(system.Properties()[0].value, V::Unsigned(4194304));
  EXPECT_EQ(*system.Get("OSLanguage"), V::Unsigned(1033));
  EXPECT_EQ(system.Find("MUILanguages")->isArray, true);
  EXPECT_EQ(system.Find("InstallDate")->type, CimType::kDateTime);
}

TEST(WmiObjectTextReader, InfersTheTypesOfUnknownProperties) {
  struct Case {
    std::string value;
    CimType type;
    bool isArray;
    V expected;
  };
  const std::vector<Case> cases = {
      {"\"x\"", CimType::kString, false, V::Text("x")},
      {"5", CimType::kSint32, false, V::Signed(5)},
      {"-5", CimType::kSint32, false, V::Signed(-5)},
      {"3000000000", CimType::kUint32, false, V::Unsigned(3000000000u)},
      {"5000000000", CimType::kUint64, false, V::Unsigned(5000000000u)},
      {"-5000000000", CimType::kSint64, false, V::Signed(-5000000000LL)},
      {"1.5", CimType::kReal64, false, V::Real(1.5)},
      {"TRUE", CimType::kBoolean, false, V::Boolean(true)},
      {"{1, 3000000000}", CimType::kUint32, true, V::Array({V::Unsigned(1), V::Unsigned(3000000000u)})},
      {"{-1, 3000000000}", CimType::kSint64, true, V::Array({V::Signed(-1), V::Signed(3000000000LL)})},
      {"{1, 2.5}", CimType::kReal64, true, V::Array({V::Real(1), V::Real(2.5)})},
      {"{}", CimType::kString, true, V::Array({})},
  };
  for (const Case& c : cases) {
    const Result<std::vector<WmiObject>> read = ReadWmiObjectText("instance of X { P = " + c.value + "; };", "file");
    ASSERT_TRUE(read) << c.value << ": " << read.GetStatus().Text();
    const WmiProperty& property = (*read)[0].Properties()[0];
    EXPECT_EQ(property.type, c.type) << c.value;
    EXPECT_EQ(property.isArray, c.isArray) << c.value;
    EXPECT_EQ(property.value, c.expected) << c.value;
  }
}

// Damaged input is an error naming its line, never a crash.
TEST(WmiObjectTextReader, DamageIsAnErrorWithItsLine) {
  struct Case {
    std::string text;
    int line;
    std::string reason;
  };
  const std::string ok = "instance of X {\n\tA = 1;\n};\n";
  const std::vector<Case> cases = {
      {ok + "instance X {};", 4, "\"instance of\" is expected"},
      {ok + "instance of {};", 4, "a class name is expected"},
      {ok + "instance of X ;", 4, "\"{\" is expected"},
      {"instance of X {\n\tA = 1\n};", 3, "\";\" is expected"},
      {"instance of X {\n\tA 1;\n};", 2, "\"=\" is expected"},
      {"instance of X {\n\tA = ;\n};", 2, "a value is expected"},
      {"instance of X {\n\tA = \"open;\n};", 2, "line break"},
      {"instance of X {\n\tA = \"open", 2, "no closing quote"},
      {"instance of X {\n\tA = \"\\q\";\n};", 2, "unknown escape"},
      {"instance of X {\n\tA = \"\\x\";\n};", 2, "hexadecimal digit"},
      {"instance of X {\n\tA = \"\\x0\";\n};", 2, "names no character"},
      {"instance of X {\n\tA = 1;\n\ta = 2;\n};", 3, "given twice"},
      {"instance of X {\n\tA = {1, {2}};\n};", 2, "holds an array"},
      {"instance of X {\n\tA = {1, NULL};\n};", 2, "holds NULL"},
      {"instance of X {\n\tA = {1 2};\n};", 2, "neither"},
      {"instance of X {\n\tA = {1, \"a\"};\n};", 2, "no common type"},
      {"instance of X {\n\tA = 18446744073709551616;\n};", 2, "too large"},
      {"instance of X {\n\tA = -9223372036854775809;\n};", 2, "too large"},
      {"instance of X {\n\tA = 1e999;\n};", 2, "not a number"},
      {"instance of X {\n\tA = 0x;\n};", 2, "hexadecimal"},
      {"instance of X {\n\tA = bare;\n};", 2, "a value is expected"},
      {"instance of X {\n\tA = 1;\n}", 3, "\";\" is expected after \"}\""},
      {"instance of X {\n\tA = 1;\n", 3, "a property name or \"}\" is expected"},
      {"instance of Win32_Process {\n\tProcessId = -1;\n};", 2, "not a uint32"},
      {"instance of Win32_Process {\n\tWorkingSetSize = \"12 KB\";\n};", 2, "not a uint64"},
      {"instance of Win32_Process {\n\tCreationDate = \"yesterday\";\n};", 2, "not a datetime"},
      {"instance of Win32_Process {\n\tCaption = 5;\n};", 2, "not a string"},
      {"/* open comment\n\n", 3, "a comment is not closed"},
      {std::string("instance of X {\n\tA = \"a\0b\";\n};", 28), 2, "control character"},
  };
  for (const Case& c : cases) {
    WmiObjectTextReader reader(c.text, "pc1/Win32_X.mof");
    Result<std::optional<WmiObject>> next = reader.Next();
    while (next && next->has_value()) next = reader.Next();
    ASSERT_FALSE(next) << c.text;
    const Status& status = next.GetStatus();
    EXPECT_EQ(status.Code(), StatusCode::kDamaged) << c.text;
    EXPECT_EQ(status.Subject(), "pc1/Win32_X.mof");
    EXPECT_NE(status.Detail().find("line " + std::to_string(c.line)), std::string::npos) << c.text << ": " << status.Text();
    EXPECT_NE(status.Reason().find(c.reason), std::string::npos) << c.text << ": " << status.Text();
    // The reader answers the same error again.
    const Result<std::optional<WmiObject>> again = reader.Next();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.GetStatus().Text(), status.Text());
  }
}

TEST(WmiObjectTextReader, KeepsToItsLimits) {
  WmiReadLimits limits;
  limits.maxObjects = 2;
  limits.maxProperties = 2;
  limits.maxTextBytes = 4;
  limits.maxArrayElements = 2;
  const WmiSchema& schema = WmiSchema::Standard();
  const std::string three = "instance of X {};\ninstance of X {};\ninstance of X {};";
  EXPECT_FALSE(ReadWmiObjectText(three, "f", schema, limits));
  limits.maxObjects = 3;
  EXPECT_TRUE(ReadWmiObjectText(three, "f", schema, limits));
  EXPECT_TRUE(ReadWmiObjectText("instance of X { A = 1; B = \"abcd\"; C = {1, 2}; };", "f", schema, {}));
  EXPECT_FALSE(ReadWmiObjectText("instance of X { A = 1; B = 2; C = 3; };", "f", schema, limits));
  EXPECT_FALSE(ReadWmiObjectText("instance of X { B = \"abcde\"; };", "f", schema, limits));
  EXPECT_TRUE(ReadWmiObjectText("instance of X { B = \"abcd\"; };", "f", schema, limits));
  EXPECT_FALSE(ReadWmiObjectText("instance of X { C = {1, 2, 3}; };", "f", schema, limits));
  EXPECT_TRUE(ReadWmiObjectText("instance of X { C = {1, 2}; };", "f", schema, limits));
}

TEST(ReadWmiObjectFile, ReadsAFileAndRefusesWhatIsNoFile) {
  test::TempFolder folder;
  const std::string path = (folder.Path() / "Win32_Process.mof").string();
  test::WriteFile(path, RenderWmiObjectText(Process()) + "\n" + RenderWmiObjectText(Process()) + "\n");
  const Result<std::vector<WmiObject>> read = ReadWmiObjectFile(*PosixFileSystem(), path);
  ASSERT_TRUE(read) << read.GetStatus().Text();
  EXPECT_EQ(read->size(), 2u);

  WmiReadLimits small;
  small.maxFileBytes = 16;
  EXPECT_FALSE(ReadWmiObjectFile(*PosixFileSystem(), path, WmiSchema::Standard(), small));
  EXPECT_FALSE(ReadWmiObjectFile(*PosixFileSystem(), (folder.Path() / "missing.mof").string()));
  EXPECT_FALSE(ReadWmiObjectFile(*PosixFileSystem(), folder.Path().string()));
}

}  // namespace
}  // namespace qv
