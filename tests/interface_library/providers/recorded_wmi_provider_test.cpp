// The recorded provider over the fixture machines (pc1, pc2 with a single
// login, pc3 with a row delay) and over damaged copies of them: connecting,
// queries with and without conditions, every error code, the row delay on a
// manual clock, method calls answered by their in-parameters, and several
// threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "interface_library/providers/recorded_wmi_provider.h"
#include "interface_library/wmi/wmi_object_text_reader.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"
#include "tests/support/file_contents.h"
#include "tests/support/manual_clock.h"
#include "tests/support/named_pipe.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using V = WmiValue;
using Params = std::vector<std::pair<std::string, WmiValue>>;

constexpr std::int32_t kQueryFlags = kWbemFlagForwardOnly | kWbemFlagReturnImmediately;
constexpr const char* kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::uint32_t kLocalMachine = 2147483650u;

struct CallResult {
  HResult code = 0;
  WmiObject out;
  std::string detail;
};

class RecordedProviderTest : public ::testing::Test {
 protected:
  RecordedWmiProvider Provider(const fs::path& folder = test::RecordedMachinesFixture(),
                               std::shared_ptr<FileSystem> fileSystem = nullptr) {
    return RecordedWmiProvider(
        RecordedWmiProviderOptions{folder.string(), LogPath(), std::move(fileSystem), clock_, nullptr});
  }

  std::string LogPath() const { return (home_.Path() / "wmi-calls.log").string(); }

  static std::unique_ptr<WmiConnection> Connect(WmiProvider& provider, const std::string& path,
                                                std::optional<std::string> user = std::nullopt,
                                                std::optional<std::string> password = std::nullopt) {
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    const HResult code = provider.ConnectServer(path, user, password, kWbemFlagConnectUseMaxWait, connection, detail);
    EXPECT_EQ(code, kWbemSNoError) << path << ": " << detail;
    return connection;
  }

  // The values of `property` in the rows of a query, then "=<last answer>".
  static std::vector<std::string> Column(WmiConnection& connection, const std::string& query,
                                         const std::string& property) {
    std::unique_ptr<WmiEnumerator> enumerator;
    const HResult opened = connection.ExecQuery("WQL", query, kQueryFlags, enumerator);
    if (opened != kWbemSNoError) return {"open=" + std::to_string(opened)};
    std::vector<std::string> values;
    WmiObject object;
    HResult answer;
    while ((answer = enumerator->Next(object)) == kWbemSNoError) {
      const WmiValue* value = object.Get(property);
      values.push_back(value && value->GetKind() == V::Kind::kText ? value->AsText() : "?");
    }
    values.push_back("=" + std::to_string(answer));
    return values;
  }

  static std::vector<WmiObject> All(WmiEnumerator& enumerator) {
    std::vector<WmiObject> objects;
    WmiObject object;
    while (enumerator.Next(object) == kWbemSNoError) objects.push_back(object);
    return objects;
  }

  // A method call set up as the requests set it up: GetObject, the method's
  // in-signature, one Put per value, ExecMethod.
  static CallResult Call(WmiConnection& connection, const std::string& path, const std::string& className,
                         const std::string& method, const Params& params) {
    CallResult result;
    WmiClassDefinition definition;
    EXPECT_EQ(connection.GetObject(className, definition), kWbemSNoError) << className;
    const WmiMethodDefinition* signature = definition.FindMethod(method);
    std::optional<WmiObject> in;
    if (signature && signature->HasInSignature()) {
      in = signature->SpawnInParameters();
      for (const auto& [name, value] : params) EXPECT_EQ(in->Put(name, value), kWbemSNoError) << name;
    }
    result.code = connection.ExecMethod(path, method, in ? &*in : nullptr, result.out);
    result.detail = connection.FailureDetail();
    return result;
  }

  static std::uint64_t ReturnValue(const WmiObject& out) {
    const WmiValue* value = out.Get("ReturnValue");
    return value && value->GetKind() == V::Kind::kUnsigned ? value->AsUnsigned() : 999999;
  }

  test::TempHome home_;
  std::shared_ptr<test::ManualClock> clock_ = std::make_shared<test::ManualClock>();
};

TEST_F(RecordedProviderTest, ConnectAnswersEachMachineNamespaceAndLogin) {
  struct Case {
    const char* path;
    std::optional<std::string> user, password;
    HResult code;
  };
  const std::vector<Case> cases = {
      {"\\\\pc1\\root\\cimv2", std::nullopt, std::nullopt, kWbemSNoError},
      {"\\\\PC1\\ROOT\\CIMV2", "anyone", "anything", kWbemSNoError},  // no login named: any login
      {"//pc1/root/default", std::nullopt, std::nullopt, kWbemSNoError},
      {"\\\\pc9\\root\\cimv2", std::nullopt, std::nullopt, kRpcEServerUnavailable},
      {"\\\\..\\root\\cimv2", std::nullopt, std::nullopt, kRpcEServerUnavailable},
      {"\\\\.hidden\\root\\cimv2", std::nullopt, std::nullopt, kRpcEServerUnavailable},
      {"\\\\.\\root\\cimv2", std::nullopt, std::nullopt, kRpcEServerUnavailable},  // this machine is not recorded
      {"\\\\pc1\\root\\nothing", std::nullopt, std::nullopt, kWbemEInvalidNamespace},
      {"\\\\pc1\\root\\cimv2\\", std::nullopt, std::nullopt, kWbemEInvalidNamespace},
      {"\\\\pc2\\root\\cimv2", "PC2\\auditor", "Recorded-2", kWbemSNoError},
      {"\\\\pc2\\root\\cimv2", "pc2\\AUDITOR", "Recorded-2", kWbemSNoError},  // user names fold case
      {"\\\\pc2\\root\\cimv2", "PC2\\auditor", "recorded-2", kWbemEAccessDenied},
      {"\\\\pc2\\root\\cimv2", "auditor", "Recorded-2", kWbemEAccessDenied},
      {"\\\\pc2\\root\\cimv2", "PC2\\auditor", std::nullopt, kWbemEAccessDenied},
      {"\\\\pc2\\root\\cimv2", std::nullopt, std::nullopt, kWbemEAccessDenied},
      {"\\\\pc2\\root\\nothing", "PC2\\auditor", "Recorded-2", kWbemEInvalidNamespace},
      {"\\\\pc2\\root\\nothing", "PC2\\auditor", "wrong", kWbemEAccessDenied},  // the login comes first
  };
  RecordedWmiProvider provider = Provider();
  for (const Case& c : cases) {
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    EXPECT_EQ(provider.ConnectServer(c.path, c.user, c.password, 0, connection, detail), c.code) << c.path;
    EXPECT_EQ(connection != nullptr, c.code == kWbemSNoError) << c.path;
    EXPECT_EQ(detail.empty(), c.code == kWbemSNoError) << c.path << ": " << detail;
    if (c.password) {
      EXPECT_EQ(detail.find(*c.password), std::string::npos) << detail;
    }
  }
}

TEST_F(RecordedProviderTest, QueriesAnswerTheClassFileInItsOrder) {
  struct Case {
    const char* query;
    const char* property;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"SELECT * FROM Win32_Service", "Name", {"Dhcp", "Spooler", "W32Time", "WinRM", "wuauserv", "=1"}},
      {"SELECT Name FROM Win32_Service WHERE State = 'running'", "Name", {"Dhcp", "Spooler", "WinRM", "=1"}},
      {"select name, processid from WIN32_PROCESS where WorkingSetSize > 10000000 and SessionId = 1", "Name",
       {"explorer.exe", "notepad.exe", "=1"}},
      {"SELECT Name FROM Win32_Process WHERE CommandLine LIKE '%todo.txt'", "Name", {"notepad.exe", "=1"}},
      {"SELECT Name FROM Win32_Process WHERE CommandLine IS NULL", "Name", {"System Idle Process", "System", "=1"}},
      {"SELECT Name FROM Win32_Process WHERE NOT (ProcessId > 4 OR ProcessId = 0)", "Name", {"System", "=1"}},
      {"SELECT Caption FROM Win32_OperatingSystem", "Caption", {"Microsoft Windows 10 Pro", "=1"}},
      {"SELECT Name FROM Win32_Service WHERE Name = 'nothing'", "Name", {"=1"}},
      // A class of the schema the machine has no file for: no instances.
      {"SELECT * FROM Win32_Battery", "Name", {"=1"}},
  };
  RecordedWmiProvider provider = Provider();
  auto connection = Connect(provider, "\\\\pc1\\root\\cimv2");
  for (const Case& c : cases) EXPECT_EQ(Column(*connection, c.query, c.property), c.rows) << c.query;

  // A select list answers those properties alone, in the class's order.
  std::unique_ptr<WmiEnumerator> enumerator;
  ASSERT_EQ(connection->ExecQuery("WQL", "SELECT ProcessId, Name FROM Win32_Process WHERE ProcessId = 7344",
                                  kQueryFlags, enumerator),
            kWbemSNoError);
  const std::vector<WmiObject> rows = All(*enumerator);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(RenderWmiObjectText(rows[0]), "instance of Win32_Process {\n\tName = \"notepad.exe\";\n\tProcessId = 7344;\n};");
}

TEST_F(RecordedProviderTest, AClassEnumerationAnswersWhatTheFileHolds) {
  RecordedWmiProvider provider = Provider();
  auto connection = Connect(provider, "\\\\pc1\\root\\cimv2");
  std::unique_ptr<WmiEnumerator> listed, queried;
  ASSERT_EQ(connection->CreateInstanceEnum("win32_service", kQueryFlags, listed), kWbemSNoError);
  ASSERT_EQ(connection->ExecQuery("wql", "SELECT * FROM Win32_Service", kQueryFlags, queried), kWbemSNoError);
  const auto file = ReadWmiObjectFile(*PosixFileSystem(),
                                      (test::RecordedMachinesFixture() / "pc1/root/cimv2/Win32_Service.mof").string());
  ASSERT_TRUE(file) << file.GetStatus().Text();
  EXPECT_EQ(All(*listed), *file);
  EXPECT_EQ(All(*queried), *file);
}

TEST_F(RecordedProviderTest, AClassAnswersTheInstancesOfItsDerivedClassesToo) {
  RecordedWmiProvider provider = Provider();
  auto connection = Connect(provider, "\\\\pc1\\root\\cimv2");
  // CIM_CacheMemory has no file of its own: the rows of Win32_CacheMemory.
  std::unique_ptr<WmiEnumerator> caches;
  ASSERT_EQ(connection->CreateInstanceEnum("CIM_CacheMemory", kQueryFlags, caches), kWbemSNoError);
  const std::vector<WmiObject> rows = All(*caches);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.front().ClassName(), "Win32_CacheMemory");
  // Win32_BaseService answers the rows of Win32_Service, then of Win32_SystemDriver.
  EXPECT_EQ(Column(*connection, "SELECT Name FROM Win32_BaseService WHERE State = 'Running'", "Name"),
            (std::vector<std::string>{"Dhcp", "Spooler", "WinRM", "disk", "Beep", "=1"}));
  // The query is checked against the class it names: a property only the
  // derived class has is refused.
  EXPECT_EQ(Column(*connection, "SELECT InstalledSize FROM CIM_CacheMemory", "InstalledSize"),
            (std::vector<std::string>{"open=" + std::to_string(kWbemEInvalidQuery)}));
}

// The network search asks CIM_LogicalFile for files and folders at once:
// the rows of CIM_DataFile, then of Win32_Directory; the codec search reads
// the file properties Win32_CodecFile inherits.
TEST_F(RecordedProviderTest, TheFileSearchReachesFilesAndFoldersThroughTheirSuperclass) {
  RecordedWmiProvider provider = Provider();
  auto connection = Connect(provider, "\\\\finder\\root\\cimv2");
  const std::string select =
      "SELECT Caption,FileSize,FileType,CreationDate,LastAccessed,LastModified,Archive,Compressed,Hidden,Encrypted,"
      "Writeable,Readable,EightDotThreeFileName,Extension FROM CIM_LogicalFile WHERE ";
  EXPECT_EQ(Column(*connection, select + "Path = \"\\\\data\\\\\" AND Drive = \"c:\"", "Caption"),
            (std::vector<std::string>{"c:\\data\\report.txt", "c:\\data\\cleanup.bat", "=1"}));
  EXPECT_EQ(Column(*connection, select + "FileType<>\"File Folder\" AND Extension = \"dll\" AND Drive = \"c:\"",
                   "Caption"),
            (std::vector<std::string>{"c:\\windows\\system32\\shell32.dll", "=1"}));
  EXPECT_EQ(Column(*connection, select + "FileName LIKE \"%a%\" AND Drive = \"c:\"", "Caption"),
            (std::vector<std::string>{"c:\\windows\\notepad.exe", "c:\\data\\cleanup.bat", "c:\\data", "=1"}));
  EXPECT_EQ(Column(*connection, "SELECT Name,FileSize,Group FROM Win32_CodecFile WHERE Group<>\"Audio\"", "Name"),
            (std::vector<std::string>{"c:\\windows\\system32\\msvidc32.dll", "=1"}));
}

TEST_F(RecordedProviderTest, QueryErrorsAnswerTheirCodes) {
  struct Case {
    const char* language;
    const char* query;  // nullptr: a class enumeration of `className`
    const char* className;
    HResult code;
  };
  const std::vector<Case> cases = {
      {"WQL", "SELECT * FROM Acme_NoSuchClass", nullptr, kWbemEInvalidClass},
      {"WQL", nullptr, "Acme_NoSuchClass", kWbemEInvalidClass},
      {"WQL", "SELECT Nope FROM Win32_Service", nullptr, kWbemEInvalidQuery},
      {"WQL", "SELECT * FROM Win32_Service WHERE Nope = 1", nullptr, kWbemEInvalidQuery},
      {"WQL", "SELECT * FROM", nullptr, kWbemEInvalidQuery},
      {"WQL", "SELECT * FROM Win32_Service GROUP BY State", nullptr, kWbemEInvalidQuery},
      {"SQL", "SELECT * FROM Win32_Service", nullptr, kWbemEInvalidQueryType},
  };
  RecordedWmiProvider provider = Provider();
  auto connection = Connect(provider, "\\\\pc1\\root\\cimv2");
  for (const Case& c : cases) {
    std::unique_ptr<WmiEnumerator> enumerator;
    const HResult code = c.query ? connection->ExecQuery(c.language, c.query, kQueryFlags, enumerator)
                                 : connection->CreateInstanceEnum(c.className, kQueryFlags, enumerator);
    EXPECT_EQ(code, c.code) << (c.query ? c.query : c.className);
    EXPECT_EQ(enumerator, nullptr);
    EXPECT_FALSE(connection->FailureDetail().empty());
  }
}

TEST_F(RecordedProviderTest, DamagedFilesAnswerAFailureNamingTheFileAndLine) {
  enum class Step { kConnect, kQuery, kMethod };
  struct Case {
    const char* file;  // under pc1
    const char* text;
    Step step;
    std::vector<std::string> detailHolds;
  };
  const std::vector<Case> cases = {
      {"root/cimv2/Win32_Service.mof", "instance of Win32_Service {\n\tName = \"Dhcp\";\n\tState = \"Runn\n};\n",
       Step::kQuery, {"Win32_Service.mof", "line 3"}},
      {"root/cimv2/Win32_Process.mof", "instance of Win32_Process {\n\tProcessId = -1;\n};\n", Step::kQuery,
       {"Win32_Process.mof", "line 2", "uint32"}},
      {"root/cimv2/Win32_Process.mof", "instance of Win32_Process {\n};\ninstance of Win32_Service {\n};\n",
       Step::kQuery, {"Win32_Process.mof", "instance of Win32_Service"}},
      {"root/cimv2/Win32_Process.mof", "/* never closed\n", Step::kQuery, {"Win32_Process.mof", "comment"}},
      {"machine.conf", "# one login\nuser = a\npasword = b\n", Step::kConnect, {"machine.conf", "line 3", "pasword"}},
      {"machine.conf", "row-delay-ms = soon\n", Step::kConnect, {"machine.conf", "line 1"}},
      {"root/cimv2/method-answers.mof",
       "instance of __MethodCall {\n\t__CLASS = \"Win32_BaseService\";\n\t__METHOD = \"Create\";\n};\n"
       "instance of __PARAMETERS {\n\tReturnValue = \"zero\";\n};\n",
       Step::kMethod, {"method-answers.mof", "line 7", "ReturnValue"}},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    test::CopyRecordedMachines(folder.Path());
    test::WriteFile(folder.Path() / "pc1" / c.file, c.text);
    RecordedWmiProvider provider = Provider(folder.Path());
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    HResult code = provider.ConnectServer("\\\\pc1\\root\\cimv2", std::nullopt, std::nullopt, 0, connection, detail);
    if (c.step == Step::kQuery) {
      ASSERT_EQ(code, kWbemSNoError) << detail;
      std::unique_ptr<WmiEnumerator> enumerator;
      code = connection->ExecQuery("WQL", "SELECT * FROM Win32_Service", kQueryFlags, enumerator);
      if (code == kWbemSNoError) code = connection->CreateInstanceEnum("Win32_Process", kQueryFlags, enumerator);
      detail = connection->FailureDetail();
    } else if (c.step == Step::kMethod) {
      ASSERT_EQ(code, kWbemSNoError) << detail;
      const CallResult call = Call(*connection, "Win32_BaseService", "Win32_BaseService", "Create",
                                   {{"Name", V::Text("QvAgent")}});
      code = call.code;
      detail = call.detail;
    }
    EXPECT_EQ(code, kWbemEFailed) << c.file << ": " << c.text;
    for (const std::string& part : c.detailHolds) EXPECT_NE(detail.find(part), std::string::npos) << detail;
  }
}

TEST_F(RecordedProviderTest, ANamedPipeInPlaceOfAFileIsRefusedAtOnce) {
  test::TempFolder folder;
  test::CopyRecordedMachines(folder.Path());
  for (const char* file : {"pc1/root/cimv2/Win32_Service.mof", "pc1/root/cimv2/method-answers.mof", "pc3/machine.conf"}) {
    fs::remove(folder.Path() / file);
  }
  test::NamedPipe classPipe(folder.Path() / "pc1/root/cimv2/Win32_Service.mof");
  test::NamedPipe answersPipe(folder.Path() / "pc1/root/cimv2/method-answers.mof");
  test::NamedPipe machinePipe(folder.Path() / "pc3/machine.conf");
  RecordedWmiProvider provider = Provider(folder.Path());

  auto connection = Connect(provider, "\\\\pc1\\root\\cimv2");
  EXPECT_EQ(Column(*connection, "SELECT Name FROM Win32_Service", "Name"),
            std::vector<std::string>{"open=" + std::to_string(kWbemEFailed)});
  EXPECT_EQ(Call(*connection, "Win32_BaseService", "Win32_BaseService", "Create", {{"Name", V::Text("x")}}).code,
            kWbemEFailed);
  std::unique_ptr<WmiConnection> slow;
  std::string detail;
  EXPECT_EQ(provider.ConnectServer("\\\\pc3\\root\\cimv2", std::nullopt, std::nullopt, 0, slow, detail), kWbemEFailed);
  EXPECT_NE(detail.find("machine.conf"), std::string::npos) << detail;
  EXPECT_FALSE(classPipe.Released() || answersPipe.Released() || machinePipe.Released());
}

TEST_F(RecordedProviderTest, AClassFileIsFoundInAnyCaseButMayExistOnlyOnce) {
  test::TempFolder folder;
  const fs::path cimv2 = folder.Path() / "box" / "root" / "cimv2";
  fs::create_directories(cimv2);
  test::WriteFile(cimv2 / "win32_process.MOF", "instance of WIN32_PROCESS {\n\tName = \"init\";\n};\n");
  RecordedWmiProvider provider = Provider(folder.Path());
  auto connection = Connect(provider, "\\\\BOX\\root\\CIMv2");
  EXPECT_EQ(Column(*connection, "SELECT Name FROM Win32_Process", "Name"), (std::vector<std::string>{"init", "=1"}));

  test::WriteFile(cimv2 / "Win32_Process.mof", "");
  EXPECT_EQ(Column(*connection, "SELECT Name FROM Win32_Process", "Name"),
            std::vector<std::string>{"open=" + std::to_string(kWbemEFailed)});
  EXPECT_NE(connection->FailureDetail().find("two files"), std::string::npos) << connection->FailureDetail();
}

TEST_F(RecordedProviderTest, GetObjectAnswersTheSchemaOrTheMachinesOwnClass) {
  test::TempFolder folder;
  test::CopyRecordedMachines(folder.Path());
  test::WriteFile(folder.Path() / "pc1/root/cimv2/Acme_Widget.mof",
                  "instance of Acme_Widget {\n\tName = \"w1\";\n\tSizes = {3, 4};\n};\n");
  RecordedWmiProvider provider = Provider(folder.Path());
  auto connection = Connect(provider, "\\\\pc1\\root\\cimv2");

  WmiClassDefinition service;
  ASSERT_EQ(connection->GetObject("win32_service", service), kWbemSNoError);
  EXPECT_EQ(service.Name(), "Win32_Service");
  EXPECT_NE(service.FindMethod("StartService"), nullptr);

  WmiClassDefinition widget;
  ASSERT_EQ(connection->GetObject("Acme_Widget", widget), kWbemSNoError);
  ASSERT_EQ(widget.Properties().size(), 2u);
  EXPECT_EQ(widget.Properties()[0], (WmiPropertyDefinition{"Name", CimType::kString, false, false}));
  EXPECT_EQ(widget.Properties()[1], (WmiPropertyDefinition{"Sizes", CimType::kSint32, true, false}));
  EXPECT_TRUE(widget.Methods().empty());

  WmiClassDefinition none;
  EXPECT_EQ(connection->GetObject("Acme_Gadget", none), kWbemEInvalidClass);
  EXPECT_EQ(none.Name(), "");
}

TEST_F(RecordedProviderTest, ARowDelayWaitsBeforeEachRowHandedOut) {
  RecordedWmiProvider provider = Provider();
  auto slow = Connect(provider, "\\\\pc3\\root\\cimv2");
  EXPECT_EQ(Column(*slow, "SELECT Name FROM Win32_Process", "Name").size(), 5u);
  EXPECT_EQ(clock_->Sleeps(), std::vector<Clock::Duration>(4, std::chrono::milliseconds(40)));

  // Rows the condition leaves out are not waited for, nor rows never asked for.
  EXPECT_EQ(Column(*slow, "SELECT Name FROM Win32_Process WHERE ProcessId = 4", "Name").size(), 2u);
  EXPECT_EQ(clock_->Sleeps().size(), 5u);
  std::unique_ptr<WmiEnumerator> enumerator;
  ASSERT_EQ(slow->CreateInstanceEnum("Win32_Process", kQueryFlags, enumerator), kWbemSNoError);
  WmiObject first;
  EXPECT_EQ(enumerator->Next(first), kWbemSNoError);
  enumerator.reset();
  EXPECT_EQ(clock_->Sleeps().size(), 6u);

  auto quick = Connect(provider, "\\\\pc1\\root\\cimv2");
  Column(*quick, "SELECT Name FROM Win32_Process", "Name");
  EXPECT_EQ(clock_->Sleeps().size(), 6u);
}

TEST_F(RecordedProviderTest, MethodCallsAreAnsweredByClassMethodAndInParameters) {
  struct Case {
    const char* namespacePath;
    const char* objectPath;
    const char* className;
    const char* method;
    Params params;
    HResult code;
    std::uint64_t returnValue;
    const char* outName;  // an out-parameter to check, or nullptr
    std::string outText;  // its object text
  };
  const char* cimv2 = "\\\\pc1\\root\\cimv2";
  const char* standard = "\\\\pc1\\root\\default";
  const std::string uninstall = kUninstall;
  const std::vector<Case> cases = {
      {cimv2, "\\\\pc1\\root\\cimv2:Win32_BaseService", "Win32_BaseService", "Create",
       {{"Name", V::Text("Spooler")}, {"DisplayName", V::Text("Print")}, {"PathName", V::Text("C:\\p.exe")}},
       kWbemSNoError, 23, nullptr, ""},
      {cimv2, "Win32_BaseService", "Win32_BaseService", "Create", {{"Name", V::Text("SPOOLER")}}, kWbemSNoError, 23,
       nullptr, ""},
      {cimv2, "Win32_BaseService", "Win32_BaseService", "Create",
       {{"Name", V::Text("QvAgent")}, {"StartPassword", V::Text("pw")}}, kWbemSNoError, 0, nullptr, ""},
      // Win32_Service takes the answers of the class it derives from.
      {cimv2, "Win32_Service.Name=\"Spooler\"", "Win32_Service", "StartService", {}, kWbemSNoError, 0, nullptr, ""},
      {cimv2, "Win32_Service.Name=\"Spooler\"", "Win32_Service", "PauseService", {}, kWbemENotSupported, 0, nullptr,
       ""},
      {cimv2, "Win32_Process", "Win32_Process", "Create", {{"CommandLine", V::Text("calc.exe")}}, kWbemENotSupported,
       0, nullptr, ""},
      {standard, "StdRegProv", "StdRegProv", "EnumKey",
       {{"hDefKey", V::Unsigned(kLocalMachine)}, {"sSubKeyName", V::Text(uninstall)}}, kWbemSNoError, 0, "sNames",
       "{\"7-Zip\", \"{90160000-008C-0000-1000-0000000FF1CE}\", \"Mozilla Firefox 123.0 (x64 de)\"}"},
      {standard, "StdRegProv", "StdRegProv", "EnumKey",
       {{"hDefKey", V::Signed(kLocalMachine)}, {"sSubKeyName", V::Text("software\\microsoft\\windows\\currentversion\\uninstall")}},
       kWbemSNoError, 0, nullptr, ""},
      {standard, "StdRegProv", "StdRegProv", "EnumKey",
       {{"hDefKey", V::Unsigned(2147483649u)}, {"sSubKeyName", V::Text(uninstall)}}, kWbemSNoError, 2, "sNames", ""},
      {standard, "StdRegProv", "StdRegProv", "EnumKey", {}, kWbemSNoError, 2, nullptr, ""},
      {standard, "StdRegProv", "StdRegProv", "GetStringValue",
       {{"hDefKey", V::Unsigned(kLocalMachine)}, {"sSubKeyName", V::Text(uninstall + "\\7-Zip")},
        {"sValueName", V::Text("DisplayName")}},
       kWbemSNoError, 0, "sValue", "\"7-Zip 23.01 (x64)\""},
      {standard, "StdRegProv", "StdRegProv", "GetStringValue",
       {{"hDefKey", V::Unsigned(kLocalMachine)}, {"sSubKeyName", V::Text(uninstall + "\\7-Zip")},
        {"sValueName", V::Text("Publisher")}},
       kWbemSNoError, 1, nullptr, ""},
  };
  RecordedWmiProvider provider = Provider();
  for (const Case& c : cases) {
    auto connection = Connect(provider, c.namespacePath);
    const CallResult call = Call(*connection, c.objectPath, c.className, c.method, c.params);
    EXPECT_EQ(call.code, c.code) << c.method << " " << call.detail;
    if (c.code != kWbemSNoError) {
      EXPECT_NE(call.detail.find("not supported"), std::string::npos) << call.detail;
      continue;
    }
    EXPECT_EQ(call.out.ClassName(), "__PARAMETERS");
    EXPECT_EQ(ReturnValue(call.out), c.returnValue) << c.method << " " << RenderWmiObjectText(call.out);
    if (c.outName) {
      const WmiProperty* out = call.out.Find(c.outName);
      ASSERT_NE(out, nullptr) << c.outName;
      EXPECT_EQ(RenderWmiValue(*out), c.outText) << c.method;
    }
  }
}

TEST_F(RecordedProviderTest, CallsTheSignatureRefusesFailBeforeTheyAreWrittenDown) {
  RecordedWmiProvider provider = Provider();
  auto connection = Connect(provider, "\\\\pc1\\root\\cimv2");
  WmiObject out;
  EXPECT_EQ(connection->ExecMethod("Win32_Service.Name=", "StartService", nullptr, out), kWbemEInvalidObjectPath);
  EXPECT_EQ(connection->ExecMethod("Acme_Thing", "Run", nullptr, out), kWbemEInvalidClass);
  EXPECT_EQ(connection->ExecMethod("Win32_Service.Name=\"x\"", "Fly", nullptr, out), kWbemEInvalidMethod);
  WmiObject stray{"__PARAMETERS"};
  stray.Add(WmiProperty{"Colour", CimType::kString, false, V::Text("red")});
  EXPECT_EQ(connection->ExecMethod("Win32_BaseService", "Create", &stray, out), kWbemEInvalidMethodParameters);
  EXPECT_EQ(out, WmiObject());
  EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(RecordedProviderTest, EachCallIsWrittenDownWithItsPasswordsMasked) {
  RecordedWmiProvider provider = Provider();
  auto connection = Connect(provider, "\\\\PC1\\root\\cimv2");
  const mode_t old = ::umask(077);
  const CallResult call = Call(*connection, "\\\\PC1\\root\\cimv2:Win32_BaseService", "Win32_BaseService", "Create",
                               {{"Name", V::Text("QvAgent")},
                                {"ServiceType", V::Unsigned(16)},
                                {"StartName", V::Text(".\\svc")},
                                {"StartPassword", V::Text("S3cret!")}});
  ::umask(old);
  EXPECT_EQ(call.code, kWbemSNoError) << call.detail;
  const std::string log = test::ReadFile(LogPath());
  EXPECT_NE(log.find("\tpc1\troot\\cimv2\t\\\\PC1\\root\\cimv2:Win32_BaseService\tCreate\tName=\"QvAgent\"\t"
                     "ServiceType=16\tStartName=\".\\\\svc\"\tStartPassword=***\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("S3cret"), std::string::npos);
  EXPECT_EQ(fs::status(LogPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);

  // A call no answer matches is written down too.
  EXPECT_EQ(Call(*connection, "Win32_Process", "Win32_Process", "Create", {{"CommandLine", V::Text("calc")}}).code,
            kWbemENotSupported);
  EXPECT_NE(test::ReadFile(LogPath()).find("\tWin32_Process\tCreate\tCommandLine=\"calc\"\n"), std::string::npos);
}

TEST_F(RecordedProviderTest, SeveralThreadsQueryAndCallAtOnce) {
  RecordedWmiProvider provider = Provider();
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  const std::vector<std::string> expected = {"Dhcp", "Spooler", "WinRM", "=1"};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto connection = Connect(provider, "\\\\pc1\\root\\cimv2");
      for (int round = 0; round < kRounds; ++round) {
        if (Column(*connection, "SELECT Name FROM Win32_Service WHERE Started = TRUE", "Name") != expected) ++wrong;
        const std::string name = "svc-" + std::to_string(t) + "-" + std::to_string(round);
        const CallResult call = Call(*connection, "Win32_BaseService", "Win32_BaseService", "Create",
                                     {{"Name", V::Text(name)}, {"StartPassword", V::Text("pw")}});
        if (call.code != kWbemSNoError || ReturnValue(call.out) != 0) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);

  // Every call is one whole line of the log.
  const std::string log = test::ReadFile(LogPath());
  std::vector<std::string> names;
  size_t start = 0;
  while (start < log.size()) {
    const size_t stop = log.find('\n', start);
    ASSERT_NE(stop, std::string::npos) << "the log ends inside a line";
    const std::string line = log.substr(start, stop - start);
    const size_t name = line.find("\tName=\"svc-");
    ASSERT_NE(name, std::string::npos) << line;
    EXPECT_NE(line.find("\tStartPassword=***"), std::string::npos) << line;
    names.push_back(line.substr(name + 7, line.find('"', name + 7) - name - 7));
    start = stop + 1;
  }
  ASSERT_EQ(names.size(), static_cast<size_t>(kThreads * kRounds));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace qv
