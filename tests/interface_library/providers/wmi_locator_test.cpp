// The locator: which provider answers each host, what a remote host answers
// with and without remote hosts turned off, and the library's settings it reads once when
// it is made (the registry's "\Interface" value and the environment).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interface_library/wmi/interface_settings.h"
#include "interface_library/providers/winrm_host_settings.h"
#include "interface_library/providers/wmi_locator.h"
#include "platform/machine_name.h"
#include "platform/registry.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/winrm_test_server.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInterfaceKey = "\\Software\\KX Software\\Quorvantis Pro\\Interface";

TEST(WmiLocator, ThisMachineIsKnownByItsNamesAndLoopbackAddresses) {
  const std::string name = LocalMachineName();
  const std::string shortName = name.substr(0, name.find('.'));
  std::string upper = SystemHostName();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& host :
       {std::string(), std::string("."), std::string("localhost"), std::string("LocalHost"), std::string("127.0.0.1"),
        std::string("127.200.3.4"), std::string("::1"), std::string("[::1]"), std::string("0:0:0:0:0:0:0:1"),
        std::string("::ffff:127.0.0.1"), name, shortName, upper}) {
    EXPECT_TRUE(IsLocalWmiHost(host)) << host;
  }
  for (const char* host : {"128.0.0.1", "10.0.0.1", "::2", "::ffff:10.0.0.1", "[::1", "pc1", "localhost.example",
                           "..", "127.0.0.1.example"}) {
    EXPECT_FALSE(IsLocalWmiHost(host)) << host;
  }
}

class WmiLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CopyRecordedMachines(machines_.Path());
    // Folders of this machine's names: the local provider still answers them.
    fs::create_directories(machines_.Path() / "localhost" / "root" / "cimv2");
    fs::create_directories(machines_.Path() / LocalMachineName() / "root" / "cimv2");
  }

  // The answer of a connect with a login: the local provider refuses any
  // login, pc1 takes any, pc2 only its own, a remote host is unreachable.
  static HResult ConnectAs(WmiProvider& locator, const std::string& path, std::string* detail = nullptr) {
    std::unique_ptr<WmiConnection> connection;
    std::string text;
    const HResult code = locator.ConnectServer(path, std::string("u"), std::string("p"), 0, connection, text);
    if (detail) *detail = text;
    return code;
  }

  test::TempHome home_;
  test::TempFolder machines_;
};

TEST_F(WmiLocatorTest, EachHostGoesToItsProvider) {
  test::ScopedVariable folder(kRecordedMachinesVariable, machines_.Path().string());
  test::ScopedVariable noRemote(kNoRemoteWmiVariable, "1");
  const std::shared_ptr<WmiProvider> locator = CreateWmiLocator();
  struct Case {
    std::string path;
    HResult code;
  };
  const std::vector<Case> cases = {
      {"\\\\.\\root\\cimv2", kWbemELocalCredentials},
      {"root\\cimv2", kWbemELocalCredentials},
      {"\\\\localhost\\root\\cimv2", kWbemELocalCredentials},
      {"\\\\" + LocalMachineName() + "\\root\\cimv2", kWbemELocalCredentials},
      {"\\\\127.0.0.1\\root\\cimv2", kWbemELocalCredentials},
      {"\\\\::1\\root\\cimv2", kWbemELocalCredentials},
      {"\\\\pc1\\root\\cimv2", kWbemSNoError},
      {"\\\\PC1\\root\\default", kWbemSNoError},
      {"\\\\pc2\\root\\cimv2", kWbemEAccessDenied},
      {"\\\\pc1\\root\\nothing", kWbemEInvalidNamespace},
      {"\\\\pc9\\root\\cimv2", kRpcEServerUnavailable},
      {"\\\\10.1.2.3\\root\\cimv2", kRpcEServerUnavailable},
      {"\\\\..\\root\\cimv2", kRpcEServerUnavailable},
      {"\\\\pc1", kWbemEInvalidNamespace},
  };
  for (const Case& c : cases) EXPECT_EQ(ConnectAs(*locator, c.path), c.code) << c.path;

  std::string detail;
  ConnectAs(*locator, "\\\\pc9\\root\\cimv2", &detail);
  EXPECT_NE(detail.find("QUORVANTIS_WMI_NO_REMOTE"), std::string::npos) << detail;
}

TEST_F(WmiLocatorTest, ARemoteHostGoesToWsManagementUnlessRemoteHostsAreTurnedOff) {
  test::ScopedVariable folder(kRecordedMachinesVariable, machines_.Path().string());
  test::ScopedVariable noRemote(kNoRemoteWmiVariable, std::nullopt);
  // Without a login the WS-Management provider answers before sending anything.
  std::unique_ptr<WmiConnection> connection;
  std::string detail;
  EXPECT_EQ(CreateWmiLocator()->ConnectServer("\\\\192.0.2.17\\root\\cimv2", std::nullopt, std::nullopt, 0, connection,
                                              detail),
            kEAccessDenied);
  EXPECT_NE(detail.find("WS-Management"), std::string::npos) << detail;
  EXPECT_NE(detail.find("192.0.2.17"), std::string::npos) << detail;
  // A name that does not resolve is unreachable for that reason, never a
  // refused login.
  EXPECT_EQ(CreateWmiLocator()->ConnectServer("\\\\server7.invalid\\root\\cimv2", std::nullopt, std::nullopt, 0,
                                              connection, detail),
            kRpcEServerUnavailable);
  EXPECT_EQ(detail.rfind("could not resolve server7.invalid: ", 0), 0u) << detail;

  test::ScopedVariable off(kNoRemoteWmiVariable, "1");
  EXPECT_EQ(CreateWmiLocator()->ConnectServer("\\\\server7.corp.example\\root\\cimv2", std::nullopt, std::nullopt, 0,
                                              connection, detail),
            kRpcEServerUnavailable);
}

TEST_F(WmiLocatorTest, AHostWithWsManagementValuesReachesItsServiceEvenWithRemoteHostsOff) {
  test::ScopedVariable folder(kRecordedMachinesVariable, machines_.Path().string());
  test::ScopedVariable noRemote(kNoRemoteWmiVariable, "1");
  test::WinrmTestServer server;
  ASSERT_TRUE(server.Start({}));
  // A recorded folder of the same name loses to the host's own values.
  fs::create_directories(machines_.Path() / "winpc" / "root" / "cimv2");
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(std::string(kInterfaceKey) + "\\WinRM\\WinPC", true));
    ASSERT_TRUE(registry.WriteString("Address", "127.0.0.1").Ok());
    ASSERT_TRUE(registry.WriteString("Transport", "http").Ok());
    ASSERT_TRUE(registry.WriteInteger("Port", server.Port()).Ok());
  }
  const WinrmHostSettings settings = ReadWinrmHostSettings();
  ASSERT_EQ(settings.hosts.count("winpc"), 1u);
  EXPECT_EQ(settings.hosts.at("winpc").port, server.Port());
  EXPECT_EQ(settings.hosts.at("winpc").transport, WinrmTransportKind::kHttp);

  const std::shared_ptr<WmiProvider> locator = CreateWmiLocator();
  std::unique_ptr<WmiConnection> connection;
  std::string detail;
  ASSERT_EQ(locator->ConnectServer("\\\\WINPC\\root\\cimv2", std::string("auditor"), std::string("Tr1cky&Secret"), 0,
                                   connection, detail),
            kWbemSNoError)
      << detail;
  std::unique_ptr<WmiEnumerator> enumerator;
  ASSERT_EQ(connection->ExecQuery("WQL", "SELECT Caption FROM Win32_OperatingSystem", 0, enumerator), kWbemSNoError);
  WmiObject os;
  ASSERT_EQ(enumerator->Next(os), kWbemSNoError);
  EXPECT_EQ(*os.Get("Caption"), WmiValue::Text("Microsoft Windows 10 Pro"));
  EXPECT_EQ(ConnectAs(*locator, "\\\\pc9\\root\\cimv2"), kRpcEServerUnavailable);

  // A transport that is none of the three is noted and left at "auto".
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(std::string(kInterfaceKey) + "\\WinRM\\winpc", false));
    ASSERT_TRUE(registry.WriteString("Transport", "carrier pigeon").Ok());
  }
  const WinrmHostSettings odd = ReadWinrmHostSettings();
  EXPECT_EQ(odd.hosts.at("winpc").transport, WinrmTransportKind::kAuto);
  EXPECT_NE(odd.note.find("carrier pigeon"), std::string::npos) << odd.note;
}

TEST_F(WmiLocatorTest, QueriesAndCallsRunThroughTheChosenProvider) {
  test::ScopedVariable folder(kRecordedMachinesVariable, machines_.Path().string());
  test::ScopedVariable noRemote(kNoRemoteWmiVariable, "1");
  const std::shared_ptr<WmiProvider> locator = CreateWmiLocator();
  for (const char* path : {"\\\\.\\root\\cimv2", "\\\\pc1\\root\\cimv2"}) {
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    ASSERT_EQ(locator->ConnectServer(path, std::nullopt, std::nullopt, 0, connection, detail), kWbemSNoError) << detail;
    std::unique_ptr<WmiEnumerator> enumerator;
    ASSERT_EQ(connection->ExecQuery("WQL", "SELECT Caption FROM Win32_OperatingSystem", 0, enumerator), kWbemSNoError);
    WmiObject os;
    ASSERT_EQ(enumerator->Next(os), kWbemSNoError) << path;
    const std::string caption = os.Get("Caption")->AsText();
    EXPECT_EQ(caption == "Microsoft Windows 10 Pro", std::string(path) == "\\\\pc1\\root\\cimv2") << caption;
  }
  // A recorded call is written to the calls log of the data folder.
  std::unique_ptr<WmiConnection> connection;
  std::string detail;
  ASSERT_EQ(locator->ConnectServer("\\\\pc1\\root\\cimv2", std::nullopt, std::nullopt, 0, connection, detail), 0);
  WmiObject out;
  EXPECT_EQ(connection->ExecMethod("Win32_Service.Name=\"Spooler\"", "StopService", nullptr, out), kWbemSNoError);
  EXPECT_NE(test::ReadFile(home_.Path() / "wmi-calls.log").find("\tStopService\n"), std::string::npos);
}

TEST_F(WmiLocatorTest, TheFolderComesFromTheRegistryUnlessTheEnvironmentSaysOtherwise) {
  test::ScopedVariable unset(kRecordedMachinesVariable, std::nullopt);
  test::ScopedVariable noRemote(kNoRemoteWmiVariable, "1");
  EXPECT_EQ(ReadInterfaceSettings().recordedMachinesFolder, (home_.Path() / "wmi-recorded").string() + "/");
  EXPECT_TRUE(ReadInterfaceSettings().remoteDisabled);
  EXPECT_EQ(ConnectAs(*CreateWmiLocator(), "\\\\pc1\\root\\cimv2"), kRpcEServerUnavailable);

  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kInterfaceKey, true)) << registry.LastStatus().message;
    ASSERT_TRUE(registry.WriteString(std::string(kRecordedMachinesFolderValue), machines_.Path().string()).Ok());
  }
  const InterfaceSettings settings = ReadInterfaceSettings();
  EXPECT_EQ(settings.recordedMachinesFolder, machines_.Path().string() + "/");
  EXPECT_EQ(settings.note, "");
  const std::shared_ptr<WmiProvider> fromRegistry = CreateWmiLocator();
  EXPECT_EQ(ConnectAs(*fromRegistry, "\\\\pc1\\root\\cimv2"), kWbemSNoError);

  // The environment wins; each locator keeps what it read when it was made.
  test::TempFolder empty;
  test::ScopedVariable override(kRecordedMachinesVariable, empty.Path().string());
  EXPECT_EQ(ConnectAs(*CreateWmiLocator(), "\\\\pc1\\root\\cimv2"), kRpcEServerUnavailable);
  EXPECT_EQ(ConnectAs(*fromRegistry, "\\\\pc1\\root\\cimv2"), kWbemSNoError);
}

TEST_F(WmiLocatorTest, AValueThatCannotBeReadLeavesTheDefault) {
  test::ScopedVariable unset(kRecordedMachinesVariable, std::nullopt);
  Registry registry;
  ASSERT_TRUE(registry.OpenKey(kInterfaceKey, true));
  ASSERT_TRUE(registry.WriteInteger(std::string(kRecordedMachinesFolderValue), 5).Ok());
  const InterfaceSettings settings = ReadInterfaceSettings();
  EXPECT_EQ(settings.recordedMachinesFolder, DefaultRecordedMachinesFolder());
  EXPECT_NE(settings.note.find(std::string(kRecordedMachinesFolderValue)), std::string::npos) << settings.note;
}

TEST(WmiLocatorOverride, ATestsProviderAnswersEveryLocatorMadeAfterIt) {
  struct Fixed final : WmiProvider {
    HResult ConnectServer(std::string_view, const std::optional<std::string>&, const std::optional<std::string>&,
                          std::int32_t, std::unique_ptr<WmiConnection>&, std::string&) override {
      return kWbemEAccessDenied;
    }
  };
  const auto fixed = std::make_shared<Fixed>();
  SetWmiLocatorForTesting(fixed);
  EXPECT_EQ(CreateWmiLocator(), fixed);
  SetWmiLocatorForTesting(nullptr);
  EXPECT_NE(CreateWmiLocator(), fixed);
}

}  // namespace
}  // namespace qv
