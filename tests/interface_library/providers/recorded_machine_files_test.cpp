// The two files of a recorded machine that are not class files: the machine
// file (login and row delay) and the method answers, read by tables of good
// and damaged texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "interface_library/providers/recorded_machine_file.h"
#include "interface_library/providers/recorded_method_answers.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"

namespace qv {
namespace {

using V = WmiValue;

TEST(RecordedMachineFile, ReadsTheLoginAndTheRowDelay) {
  struct Case {
    const char* text;
    std::optional<std::string> user, password;
    int delayMs;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt, std::nullopt, 0},
      {"# nothing but a comment\n\n   \t\n", std::nullopt, std::nullopt, 0},
      {"user = PC2\\auditor\npassword = Recorded-2\n", "PC2\\auditor", "Recorded-2", 0},
      {"  user=admin\r\n\tpassword   =  \" padded \"  \r\nrow-delay-ms=250", "admin", " padded ", 250},
      {"user = admin\npassword = \"\"\n", "admin", "", 0},
      {"password = \"a \\\"quoted\\\" \\\\ one\"\nuser = x\n", "x", "a \"quoted\" \\ one", 0},
      {"password = p#not-a-comment\nuser = x\n", "x", "p#not-a-comment", 0},
      {"row-delay-ms = 0\n", std::nullopt, std::nullopt, 0},
      {"row-delay-ms = 60000\n", std::nullopt, std::nullopt, 60000},
  };
  for (const Case& c : cases) {
    const Result<RecordedMachineFile> machine = ParseRecordedMachineFile(c.text, "machine.conf");
    ASSERT_TRUE(machine) << c.text << ": " << machine.GetStatus().Text();
    EXPECT_EQ(machine->login.has_value(), c.user.has_value()) << c.text;
    if (machine->login) {
      EXPECT_EQ(machine->login->user, *c.user);
      EXPECT_EQ(machine->login->password, *c.password);
    }
    EXPECT_EQ(machine->rowDelay.count(), c.delayMs) << c.text;
  }
}

TEST(RecordedMachineFile, DamageNamesTheFileAndTheLine) {
  struct Case {
    const char* text;
    const char* holds;
  };
  const std::vector<Case> cases = {
      {"user = a\npassword = b\nuser = c\n", "line 3"},
      {"# ok\nlogin = a\n", "line 2"},
      {"user a\n", "line 1"},
      {"password = \"open\n", "line 1"},
      {"password = \"a\" b\n", "line 1"},
      {"password = \"bad \\n escape\"\n", "line 1"},
      {"user = a\x01\npassword = b\n", "line 1"},
      {"row-delay-ms = -1\n", "line 1"},
      {"\nrow-delay-ms = 60001\n", "line 2"},
      {"row-delay-ms = 1.5\n", "line 1"},
      {"row-delay-ms = 99999999999999999999\n", "line 1"},
      {"user = a\n", "without a password"},
      {"password = a\n", "without a user"},
      {"user =\npassword = a\n", "empty"},
  };
  for (const Case& c : cases) {
    const Result<RecordedMachineFile> machine = ParseRecordedMachineFile(c.text, "/m/pc2/machine.conf");
    ASSERT_FALSE(machine) << c.text;
    EXPECT_EQ(machine.GetStatus().Code(), StatusCode::kDamaged);
    const std::string text = machine.GetStatus().Text();
    EXPECT_NE(text.find("/m/pc2/machine.conf"), std::string::npos) << text;
    EXPECT_NE(text.find(c.holds), std::string::npos) << c.text << " -> " << text;
  }
}

// One answer: a pattern with `pattern` lines and out-parameters with `out`
// lines.
std::string Answer(const std::string& className, const std::string& method, const std::string& pattern,
                   const std::string& out) {
  return "instance of __MethodCall {\n\t__CLASS = \"" + className + "\";\n\t__METHOD = \"" + method + "\";\n" +
         pattern + "};\ninstance of __PARAMETERS {\n" + out + "};\n";
}

TEST(RecordedMethodAnswers, TheFirstAnswerWhosePatternMatchesWins) {
  const std::string text =
      Answer("Win32_BaseService", "Create", "\tName = \"Spooler\";\n\tDesktopInteract = FALSE;\n",
             "\tReturnValue = 23;\n") +
      Answer("Win32_BaseService", "Create", "\tStartName = NULL;\n", "\tReturnValue = 21;\n") +
      Answer("Win32_BaseService", "Create", "", "\tReturnValue = 0;\n") +
      Answer("StdRegProv", "EnumKey", "\thDefKey = 0x80000002;\n\tsSubKeyName = \"A\\\\B\";\n",
             "\tReturnValue = 0;\n\tsNames = {\"x\", \"y\"};\n") +
      Answer("Win32_Process", "Create", "", "\tReturnValue = 2;\n\tProcessId = 4242;\n");
  const Result<RecordedMethodAnswers> answers = RecordedMethodAnswers::Parse(text, "method-answers.mof");
  ASSERT_TRUE(answers) << answers.GetStatus().Text();
  ASSERT_EQ(answers->Answers().size(), 5u);
  EXPECT_EQ(answers->Answers()[3].line, 34);

  const WmiClassDefinition& base = *WmiSchema::Standard().Find("Win32_BaseService");
  const auto create = [&](std::vector<std::pair<const char*, WmiValue>> values) {
    WmiObject in = base.FindMethod("Create")->SpawnInParameters();
    for (const auto& [name, value] : values) EXPECT_EQ(in.Put(name, value), kWbemSNoError) << name;
    return in;
  };
  struct Case {
    const char* className;
    const char* method;
    std::optional<WmiObject> in;
    std::string out;  // the answer's object text, "" for none
  };
  const WmiObject enumKey = [] {
    WmiObject in = WmiSchema::Standard().Find("StdRegProv")->FindMethod("EnumKey")->SpawnInParameters();
    in.Put("hDefKey", V::Unsigned(0x80000002u));
    in.Put("sSubKeyName", V::Text("a\\b"));
    return in;
  }();
  WmiObject otherKey = enumKey;
  otherKey.Put("sSubKeyName", V::Text("a\\c"));
  const std::vector<Case> cases = {
      {"Win32_BaseService", "Create",
       create({{"Name", V::Text("spooler")}, {"DesktopInteract", V::Boolean(false)}, {"StartName", V::Text("x")}}),
       "ReturnValue = 23;"},
      // DesktopInteract not passed: the first pattern does not match; no StartName: the second does.
      {"Win32_BaseService", "create", create({{"Name", V::Text("Spooler")}}), "ReturnValue = 21;"},
      {"Win32_BaseService", "Create", create({{"Name", V::Text("Spooler")}, {"StartName", V::Text("x")}}),
       "ReturnValue = 0;"},
      {"Win32_Service", "Create", create({{"StartName", V::Text("x")}}), "ReturnValue = 0;"},
      {"Win32_SystemDriver", "Create", std::nullopt, "ReturnValue = 21;"},
      {"StdRegProv", "EnumKey", enumKey, "sNames = {\"x\", \"y\"};\n\tReturnValue = 0;"},
      {"StdRegProv", "EnumKey", otherKey, ""},
      {"StdRegProv", "EnumValues", enumKey, ""},
      {"Win32_Process", "Create", std::nullopt, "ProcessId = 4242;\n\tReturnValue = 2;"},
      {"Win32_Service", "StartService", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const RecordedMethodAnswer* answer = answers->Find(c.className, c.method, c.in ? &*c.in : nullptr);
    if (c.out.empty()) {
      EXPECT_EQ(answer, nullptr) << c.className << "." << c.method;
      continue;
    }
    ASSERT_NE(answer, nullptr) << c.className << "." << c.method;
    EXPECT_EQ(RenderWmiObjectText(answer->outParameters), "instance of __PARAMETERS {\n\t" + c.out + "\n};")
        << c.className << "." << c.method;
  }
}

TEST(RecordedMethodAnswers, DamageNamesTheFileAndWhereTheAnswerEnds) {
  struct Case {
    std::string text;
    const char* holds;
  };
  const std::vector<Case> cases = {
      {Answer("Acme_Thing", "Run", "", "\tReturnValue = 0;\n"), "no class Acme_Thing"},
      {Answer("Win32_Service", "Fly", "", "\tReturnValue = 0;\n"), "no method Fly"},
      {Answer("Win32_Service", "Create", "\tColour = \"red\";\n", "\tReturnValue = 0;\n"), "no in-parameter Colour"},
      {Answer("StdRegProv", "EnumKey", "\thDefKey = \"HKLM\";\n", "\tReturnValue = 0;\n"), "hDefKey"},
      {Answer("StdRegProv", "EnumKey", "", "\tReturnValue = 0;\n\tsValue = \"x\";\n"), "no out-parameter sValue"},
      {Answer("StdRegProv", "EnumKey", "", "\tReturnValue = -1;\n"), "ReturnValue"},
      {Answer("StdRegProv", "EnumKey", "", "\tReturnValue = 0;\n") + "\n\n" +
           "instance of __MethodCall {\n\t__CLASS = \"StdRegProv\";\n\t__METHOD = \"EnumKey\";\n};\n",
       "line 13"},
      {"instance of __PARAMETERS {\n\tReturnValue = 0;\n};\n", "line 3"},
      {"instance of __MethodCall {\n\t__CLASS = \"StdRegProv\";\n};\ninstance of __PARAMETERS {\n};\n", "__METHOD"},
      {"instance of __MethodCall {\n\t__CLASS = 5;\n\t__METHOD = \"EnumKey\";\n};\n", "__CLASS"},
      {"instance of __MethodCall {\n\t__CLASS = \"StdRegProv\";\n\t__METHOD = \"EnumKey\";\n};\n"
       "instance of Win32_Service {\n};\n",
       "line 4"},
      {"instance of __MethodCall {\n\t__CLASS = \"StdRegProv\"\n};\n", "line 3"},
  };
  for (const Case& c : cases) {
    const Result<RecordedMethodAnswers> answers = RecordedMethodAnswers::Parse(c.text, "/m/pc1/method-answers.mof");
    ASSERT_FALSE(answers) << c.text;
    const std::string text = answers.GetStatus().Text();
    EXPECT_NE(text.find("/m/pc1/method-answers.mof"), std::string::npos) << text;
    EXPECT_NE(text.find("line"), std::string::npos) << text;
    EXPECT_NE(text.find(c.holds), std::string::npos) << c.text << " -> " << text;
  }
}

}  // namespace
}  // namespace qv
