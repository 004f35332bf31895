// Win32_Service and Win32_BaseService of the local provider over the plain
// runner in a temporary data folder, with a stand-in program: the rows, the
// four methods and their return values, "Not found", and no password kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interface_library/providers/local_wmi_provider.h"
#include "interface_library/providers/local_wmi_services.h"
#include "interface_library/wmi/wmi_schema.h"
#include "platform/runner_service_manager.h"
#include "tests/support/service_stand_ins.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

constexpr std::int32_t kQueryFlags = kWbemFlagForwardOnly | kWbemFlagReturnImmediately;

class LocalServicesTest : public ::testing::Test {
 protected:
  LocalServicesTest() {
    LocalWmiProviderOptions options;
    options.services = [] {
      return std::make_shared<RunnerServiceManager>(RunnerServiceManagerOptions{std::nullopt, std::chrono::seconds(2)});
    };
    provider_ = std::make_unique<LocalWmiProvider>(options);
    std::string detail;
    EXPECT_EQ(provider_->ConnectServer("\\\\.\\root\\cimv2", std::nullopt, std::nullopt, 0, connection_, detail),
              kWbemSNoError);
    program_ = test::StandInProgram(home_.Path(), "sleeper", "exec sleep 60").string();
  }

  std::vector<WmiObject> Query(const std::string& text) {
    std::unique_ptr<WmiEnumerator> enumerator;
    std::vector<WmiObject> objects;
    if (connection_->ExecQuery("WQL", text, kQueryFlags, enumerator) != kWbemSNoError) return objects;
    WmiObject object;
    while (enumerator->Next(object) == kWbemSNoError) objects.push_back(object);
    return objects;
  }

  static std::string Text(const WmiObject& object, const char* name) {
    const WmiValue* value = object.Get(name);
    if (value == nullptr || value->IsNull()) return "<null>";
    switch (value->GetKind()) {
      case WmiValue::Kind::kText: return value->AsText();
      case WmiValue::Kind::kBoolean: return value->AsBoolean() ? "TRUE" : "FALSE";
      case WmiValue::Kind::kUnsigned: return std::to_string(value->AsUnsigned());
      default: return "?";
    }
  }

  // Create with the given start mode and start name (null: none); answers
  // the ReturnValue, or the HRESULT when the call failed.
  int64_t Create(const std::string& name, const char* startMode, const char* startName) {
    WmiObject in = WmiSchema::Standard().Find("Win32_BaseService")->FindMethod("Create")->SpawnInParameters();
    in.Put("Name", WmiValue::Text(name));
    in.Put("DisplayName", WmiValue::Text(name + " display"));
    in.Put("PathName", WmiValue::Text("\"" + program_ + "\""));
    in.Put("ServiceType", WmiValue::Unsigned(16));
    in.Put("StartMode", WmiValue::Text(startMode));
    if (startName != nullptr) {
      in.Put("StartName", WmiValue::Text(startName));
      in.Put("StartPassword", WmiValue::Text("Secret-Pa55"));
    }
    return Call("\\\\.\\root\\cimv2:Win32_BaseService", "Create", &in);
  }

  int64_t Call(const std::string& path, const char* method, const WmiObject* in = nullptr) {
    WmiObject out;
    const HResult hr = connection_->ExecMethod(path, method, in, out);
    if (hr != kWbemSNoError) return hr;
    return static_cast<int64_t>(out.Get("ReturnValue")->AsUnsigned());
  }

  static std::string On(const std::string& name) { return "Win32_BaseService.Name=\"" + name + "\""; }

  test::TempHome home_;
  test::ServiceProcessEnder ender_{{"QvEngineT", "QvControlT"}};
  std::unique_ptr<LocalWmiProvider> provider_;
  std::unique_ptr<WmiConnection> connection_;
  std::string program_;
};

TEST_F(LocalServicesTest, TheServiceCycleThroughTheMethods) {
  const std::string where = "SELECT Name, State, StartMode, StartName FROM Win32_Service WHERE Name=\"QvEngineT\"";
  EXPECT_TRUE(Query(where).empty()) << "a service that does not exist gives no row";
  EXPECT_EQ(Call(On("QvEngineT"), "StartService"), kWbemENotFound);
  EXPECT_EQ(connection_->FailureDetail(), "no service QvEngineT");
  EXPECT_EQ(Call(On("QvEngineT"), "StopService"), kWbemENotFound);
  EXPECT_EQ(Call(On("QvEngineT"), "Delete"), kWbemENotFound);

  ASSERT_EQ(Create("QvEngineT", "Manual", ".\\root"), 0);
  EXPECT_EQ(Create("QvEngineT", "Manual", ".\\root"), 23);
  std::vector<WmiObject> rows = Query("SELECT * FROM Win32_Service WHERE Name=\"QvEngineT\"");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Text(rows[0], "State"), "Stopped");
  EXPECT_EQ(Text(rows[0], "Started"), "FALSE");
  EXPECT_EQ(Text(rows[0], "StartMode"), "Manual");
  EXPECT_EQ(Text(rows[0], "StartName"), ".\\root");
  EXPECT_EQ(Text(rows[0], "DisplayName"), "QvEngineT display");
  EXPECT_EQ(Text(rows[0], "Caption"), "QvEngineT display");
  EXPECT_EQ(Text(rows[0], "PathName"), program_) << "the quotes around the path are not part of it";
  EXPECT_EQ(Text(rows[0], "CreationClassName"), "Win32_Service");
  EXPECT_EQ(Text(rows[0], "Description"), "<null>") << "what the runner cannot tell stays null";
  EXPECT_EQ(Query("SELECT Name FROM Win32_BaseService WHERE Name=\"QvEngineT\"").size(), 1u);

  EXPECT_EQ(Call(On("QvEngineT"), "StopService"), 5);
  ASSERT_EQ(Call(On("QvEngineT"), "StartService"), 0);
  rows = Query(where);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Text(rows[0], "State"), "Running");
  EXPECT_EQ(Call("Win32_Service.Name=\"QvEngineT\"", "StartService"), 10);
  ASSERT_EQ(Call(On("QvEngineT"), "StopService"), 0);
  EXPECT_EQ(Text(Query(where).at(0), "State"), "Stopped");
  ASSERT_EQ(Call(On("QvEngineT"), "Delete"), 0);
  EXPECT_TRUE(Query(where).empty());
}

TEST_F(LocalServicesTest, AccountsStartModesAndNoPasswordKept) {
  EXPECT_EQ(Create("QvEngineT", "Manual", ".\\no-such-account-qv"), 22);
  EXPECT_EQ(Create("QvEngineT", "Manual", "OTHERDOMAIN\\root"), 22) << "this machine has no other domain's accounts";
  EXPECT_EQ(Create("QvEngineT", "Sometimes", nullptr), 21);
  ASSERT_EQ(Create("QvControlT", "Automatic", nullptr), 0);
  ASSERT_EQ(Create("QvEngineT", "Manual", ".\\root"), 0);
  const std::vector<WmiObject> rows = Query("SELECT Name, StartMode, StartName FROM Win32_Service WHERE Name=\"QvControlT\"");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Text(rows[0], "StartMode"), "Auto");
  EXPECT_EQ(Text(rows[0], "StartName"), "LocalSystem");

  // The password given to Create is in no file of the data folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.Path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("Secret-Pa55"), std::string::npos) << entry.path();
  }
}

TEST_F(LocalServicesTest, OtherServiceMethodsStayRefused) {
  ASSERT_EQ(Create("QvEngineT", "Manual", nullptr), 0);
  WmiObject out;
  EXPECT_EQ(connection_->ExecMethod(On("QvEngineT"), "PauseService", nullptr, out), kWbemENotSupported);
  EXPECT_EQ(connection_->ExecMethod("Win32_BaseService", "StartService", nullptr, out), kWbemEInvalidObjectPath);
}

}  // namespace
}  // namespace qv
