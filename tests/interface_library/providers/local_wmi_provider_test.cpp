// The local provider: the two classes it maps, from fixed facts (what is
// answered, what stays null) and from the machine the test runs on (shape,
// not values); credentials refused, no method run, the namespaces, empty
// and unknown classes, and several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "interface_library/providers/local_machine_facts.h"
#include "interface_library/providers/local_wmi_classes.h"
#include "interface_library/providers/local_wmi_provider.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"

namespace qv {
namespace {

constexpr std::int32_t kQueryFlags = kWbemFlagForwardOnly | kWbemFlagReturnImmediately;

// The codes callers decode as a Windows release, and the product data a
// Linux machine does not have.
const char* const kWindowsCodes[] = {"Version",       "BuildNumber", "CSDVersion", "OSProductSuite",
                                     "SuiteMask",     "OperatingSystemSKU", "ProductType", "OSType",
                                     "SerialNumber",  "WindowsDirectory",   "ServicePackMajorVersion"};

LocalMachineFacts SampleFacts() {
  LocalMachineFacts facts;
  facts.osPrettyName = "Debian GNU/Linux 12 (bookworm)";
  facts.kernelName = "Linux";
  facts.kernelRelease = "6.1.0-18-amd64";
  facts.machine = "x86_64";
  facts.hostName = "build7.lab.example";
  facts.memTotalKiB = 16318128;
  facts.memAvailableKiB = 9214360;
  facts.swapTotalKiB = 1000000;
  facts.swapFreeKiB = 999000;
  facts.physicalMemoryBytes = 16709763072ull;
  facts.uptimeSeconds = 3600.25;
  facts.logicalProcessors = 8;
  facts.physicalProcessors = 1;
  facts.hypervisor = true;
  facts.processCount = 212;
  facts.vendor = "Dell Inc.";
  facts.product = "OptiPlex 7070";
  facts.now = 1710141302;  // 2024-03-11 07:15:02 UTC
  facts.nowMicroseconds = 500000;
  return facts;
}

std::string TextOf(const WmiObject& object, const char* name) {
  const WmiValue* value = object.Get(name);
  if (!value || value->IsNull()) return "<null>";
  const WmiProperty* property = object.Find(name);
  return RenderWmiValue(*property);
}

TEST(LocalWmiClasses, TheOperatingSystemNamesTheDistributionAndNeverAWindowsRelease) {
  const WmiObject os = LocalOperatingSystem(SampleFacts());
  EXPECT_EQ(TextOf(os, "Caption"), "\"Debian GNU/Linux 12 (bookworm)\"");
  EXPECT_EQ(TextOf(os, "Description"), "\"Linux 6.1.0-18-amd64 x86_64\"");
  EXPECT_EQ(TextOf(os, "CSName"), "\"build7\"");
  EXPECT_EQ(TextOf(os, "OSArchitecture"), "\"64-bit\"");
  EXPECT_EQ(TextOf(os, "TotalVisibleMemorySize"), "\"16318128\"");
  EXPECT_EQ(TextOf(os, "FreePhysicalMemory"), "\"9214360\"");
  EXPECT_EQ(TextOf(os, "TotalVirtualMemorySize"), "\"17318128\"");
  EXPECT_EQ(TextOf(os, "FreeVirtualMemory"), "\"10213360\"");
  EXPECT_EQ(TextOf(os, "NumberOfProcesses"), "212");
  EXPECT_EQ(TextOf(os, "LastBootUpTime"), "\"" + LocalCimDateTimeText(1710141302 - 3600, 250000) + "\"");
  EXPECT_EQ(TextOf(os, "InstallDate"), "<null>");  // not known in these facts
  for (const char* code : kWindowsCodes) EXPECT_EQ(TextOf(os, code), "<null>") << code;
  // Every property is the class's and typed by it, so the object renders
  // and reads back as any provider's.
  const WmiClassDefinition& definition = *WmiSchema::Standard().Find("Win32_OperatingSystem");
  EXPECT_EQ(os.Properties().size(), definition.Properties().size());
}

TEST(LocalWmiClasses, TheComputerSystemTakesItsNamesAndHardwareFromTheFacts) {
  LocalMachineFacts facts = SampleFacts();
  const WmiObject cs = LocalComputerSystem(facts);
  EXPECT_EQ(TextOf(cs, "Name"), "\"build7\"");
  EXPECT_EQ(TextOf(cs, "Domain"), "\"lab.example\"");
  EXPECT_EQ(TextOf(cs, "Manufacturer"), "\"Dell Inc.\"");
  EXPECT_EQ(TextOf(cs, "Model"), "\"OptiPlex 7070\"");
  EXPECT_EQ(TextOf(cs, "NumberOfProcessors"), "1");
  EXPECT_EQ(TextOf(cs, "NumberOfLogicalProcessors"), "8");
  EXPECT_EQ(TextOf(cs, "TotalPhysicalMemory"), "\"16709763072\"");
  EXPECT_EQ(TextOf(cs, "SystemType"), "\"x64-based PC\"");
  EXPECT_EQ(TextOf(cs, "HypervisorPresent"), "TRUE");
  for (const char* code : {"DomainRole", "PCSystemType", "PartOfDomain", "Workgroup", "UserName"}) {
    EXPECT_EQ(TextOf(cs, code), "<null>") << code;
  }

  // A short host name takes the NIS domain where there is one; without
  // either the domain, maker and model stay null.
  facts.hostName = "build7";
  facts.domainName = "lab";
  EXPECT_EQ(TextOf(LocalComputerSystem(facts), "Domain"), "\"lab\"");
  facts.domainName.clear();
  facts.vendor.reset();
  facts.product.reset();
  facts.machine = "riscv64";
  const WmiObject bare = LocalComputerSystem(facts);
  for (const char* name : {"Domain", "Manufacturer", "Model", "SystemType"}) EXPECT_EQ(TextOf(bare, name), "<null>") << name;
}

class LocalProviderTest : public ::testing::Test {
 protected:
  std::unique_ptr<WmiConnection> Connect(const char* path = "\\\\.\\root\\cimv2") {
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    EXPECT_EQ(provider_.ConnectServer(path, std::nullopt, std::nullopt, 0, connection, detail), kWbemSNoError) << detail;
    return connection;
  }

  static std::vector<WmiObject> Query(WmiConnection& connection, const std::string& text, HResult* code = nullptr) {
    std::unique_ptr<WmiEnumerator> enumerator;
    const HResult opened = connection.ExecQuery("WQL", text, kQueryFlags, enumerator);
    if (code) *code = opened;
    std::vector<WmiObject> objects;
    WmiObject object;
    while (opened == kWbemSNoError && enumerator->Next(object) == kWbemSNoError) objects.push_back(object);
    return objects;
  }

  LocalWmiProvider provider_;
};

// PRETTY_NAME of this machine's os-release, read plainly.
std::string PrettyNameOfThisMachine() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string value = line.substr(12);
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return "";
}

TEST_F(LocalProviderTest, ThisMachineAnswersItsDistributionAndLeavesWindowsCodesNull) {
  auto connection = Connect();
  const std::vector<WmiObject> systems = Query(*connection, "SELECT * FROM Win32_OperatingSystem");
  ASSERT_EQ(systems.size(), 1u);
  const WmiObject& os = systems[0];
  const std::string pretty = PrettyNameOfThisMachine();
  if (!pretty.empty()) {
    EXPECT_EQ(TextOf(os, "Caption"), "\"" + pretty + "\"");
  }
  EXPECT_EQ(TextOf(os, "Description").rfind("\"Linux ", 0), 0u) << TextOf(os, "Description");
  for (const char* code : kWindowsCodes) EXPECT_EQ(TextOf(os, code), "<null>") << code;
  const WmiValue* boot = os.Get("LastBootUpTime");
  const WmiValue* now = os.Get("LocalDateTime");
  ASSERT_TRUE(boot && now && !boot->IsNull() && !now->IsNull());
  EXPECT_TRUE(IsCimDateTimeText(boot->AsText())) << boot->AsText();
  EXPECT_LT(boot->AsText().substr(0, 14), now->AsText().substr(0, 14));
  EXPECT_NE(os.Get("TotalVisibleMemorySize")->AsUnsigned(), 0u);

  const std::vector<WmiObject> computers =
      Query(*connection, "SELECT Name, NumberOfLogicalProcessors, TotalPhysicalMemory FROM Win32_ComputerSystem "
                         "WHERE NumberOfLogicalProcessors >= 1");
  ASSERT_EQ(computers.size(), 1u);
  EXPECT_EQ(computers[0].Properties().size(), 3u);
  EXPECT_FALSE(TextOf(computers[0], "Name").empty());
  EXPECT_GT(computers[0].Get("TotalPhysicalMemory")->AsUnsigned(), 0u);

  // Conditions run over the mapped objects like any other.
  EXPECT_EQ(Query(*connection, "SELECT Caption FROM Win32_OperatingSystem WHERE Version IS NULL").size(), 1u);
  EXPECT_EQ(Query(*connection, "SELECT Caption FROM Win32_OperatingSystem WHERE BuildNumber = '19045'").size(), 0u);
}

TEST_F(LocalProviderTest, ClassesItCannotMapAreEmptyAndUnknownClassesInvalid) {
  auto connection = Connect("root\\CIMV2");
  HResult code = 0;
  EXPECT_TRUE(Query(*connection, "SELECT * FROM Win32_Printer", &code).empty());
  EXPECT_EQ(code, kWbemSNoError);
  Query(*connection, "SELECT * FROM Acme_Thing", &code);
  EXPECT_EQ(code, kWbemEInvalidClass);
  Query(*connection, "SELECT Nope FROM Win32_OperatingSystem", &code);
  EXPECT_EQ(code, kWbemEInvalidQuery);
  std::unique_ptr<WmiEnumerator> enumerator;
  EXPECT_EQ(connection->CreateInstanceEnum("Acme_Thing", kQueryFlags, enumerator), kWbemEInvalidClass);

  // root\default has no mapped class: the operating system is not there.
  auto standard = Connect("\\\\localhost\\root\\default");
  EXPECT_TRUE(Query(*standard, "SELECT * FROM Win32_OperatingSystem", &code).empty());
  EXPECT_EQ(code, kWbemSNoError);

  WmiClassDefinition definition;
  EXPECT_EQ(connection->GetObject("Win32_Process", definition), kWbemSNoError);
  EXPECT_NE(definition.FindMethod("Create"), nullptr);
  EXPECT_EQ(connection->GetObject("Acme_Thing", definition), kWbemEInvalidClass);
}

TEST_F(LocalProviderTest, CredentialsAndOtherNamespacesAreRefused) {
  struct Case {
    const char* path;
    std::optional<std::string> user;
    HResult code;
  };
  const std::vector<Case> cases = {
      {"\\\\.\\root\\cimv2", "admin", kWbemELocalCredentials},
      {"\\\\.\\root\\cimv2", "CORP\\admin", kWbemELocalCredentials},
      {"\\\\.\\root\\cimv2", "", kWbemSNoError},
      {"\\\\.\\root\\SecurityCenter2", std::nullopt, kWbemEInvalidNamespace},
      {"\\\\.\\root", std::nullopt, kWbemEInvalidNamespace},
      {"no namespace \\", std::nullopt, kWbemEInvalidNamespace},
  };
  for (const Case& c : cases) {
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    EXPECT_EQ(provider_.ConnectServer(c.path, c.user, std::string("pw"), 0, connection, detail), c.code) << c.path;
    EXPECT_EQ(connection != nullptr, c.code == kWbemSNoError);
  }
  auto connection = Connect();
  const WmiIdentity identity{"admin", "CORP", "pw"};
  EXPECT_EQ(connection->SetCallSecurity(&identity), kWbemELocalCredentials);
  EXPECT_EQ(connection->SetCallSecurity(nullptr), kWbemSNoError);
}

TEST_F(LocalProviderTest, ItNeverShutsDownItsMachineNorStartsAProcess) {
  auto connection = Connect();
  const WmiSchema& schema = WmiSchema::Standard();
  const auto in = [&](const char* className, const char* method) {
    return schema.Find(className)->FindMethod(method)->SpawnInParameters();
  };
  WmiObject shutdown = in("Win32_OperatingSystem", "Win32Shutdown");
  ASSERT_EQ(shutdown.Put("Flags", WmiValue::Signed(12)), kWbemSNoError);  // power off, forced
  WmiObject create = in("Win32_Process", "Create");
  ASSERT_EQ(create.Put("CommandLine", WmiValue::Text("/bin/touch /tmp/qv-should-not-exist")), kWbemSNoError);
  struct Case {
    const char* path;
    const char* method;
    const WmiObject* in;
  };
  const std::vector<Case> cases = {
      {"Win32_OperatingSystem=@", "Win32Shutdown", &shutdown},
      {"\\\\.\\root\\cimv2:Win32_OperatingSystem", "Reboot", nullptr},
      {"Win32_OperatingSystem", "Shutdown", nullptr},
      {"Win32_Process", "Create", &create},
      {"Win32_Service.Name=\"cron\"", "PauseService", nullptr},
  };
  for (const Case& c : cases) {
    WmiObject out;
    EXPECT_EQ(connection->ExecMethod(c.path, c.method, c.in, out), kWbemENotSupported) << c.method;
    EXPECT_NE(connection->FailureDetail().find("not supported"), std::string::npos);
    EXPECT_EQ(out, WmiObject());
  }
  EXPECT_FALSE(std::ifstream("/tmp/qv-should-not-exist").good());
  WmiObject out;
  EXPECT_EQ(connection->ExecMethod("Win32_Process", "Explode", nullptr, out), kWbemEInvalidMethod);
  EXPECT_EQ(connection->ExecMethod("Win32_Process.Handle=", "Create", nullptr, out), kWbemEInvalidObjectPath);
}

TEST_F(LocalProviderTest, SeveralThreadsQueryAtOnce) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      auto connection = Connect();
      for (int round = 0; round < 20; ++round) {
        const auto rows = Query(*connection, "SELECT Caption, TotalVisibleMemorySize FROM Win32_OperatingSystem");
        if (rows.size() != 1 || rows[0].Get("Caption")->IsNull()) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace qv
