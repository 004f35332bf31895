#include "interface_library/wmi/wmi_schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/text_tools.h"

namespace qv {
namespace {

TEST(StandardWmiSchema, TheTableBuilds) {
  const Result<WmiSchema> built = WmiSchema::Build(StandardWmiClassDeclarations());
  ASSERT_TRUE(built) << built.GetStatus().Text();
  EXPECT_EQ(built->Classes().size(), StandardWmiClassDeclarations().size());
}

// The types the audit, the service poll and the console read by: 64-bit
// integers and date-times arrive as texts, the rest as the numbers,
// booleans and texts their readers take.
TEST(StandardWmiSchema, DeclaresTheTypesTheReadersRelyOn) {
  struct Case {
    const char* className;
    const char* property;
    CimType type;
    bool isArray;
  };
  const std::vector<Case> cases = {
      {"Win32_OperatingSystem", "FreePhysicalMemory", CimType::kUint64, false},
      {"Win32_OperatingSystem", "InstallDate", CimType::kDateTime, false},
      {"Win32_OperatingSystem", "OSLanguage", CimType::kUint32, false},
      {"Win32_OperatingSystem", "ServicePackMajorVersion", CimType::kUint16, false},
      {"Win32_OperatingSystem", "Version", CimType::kString, false},
      {"Win32_OperatingSystem", "DataExecutionPrevention_Available", CimType::kBoolean, false},
      {"Win32_OperatingSystem", "OperatingSystemSKU", CimType::kUint32, false},
      {"Win32_ComputerSystem", "NumberOfLogicalProcessors", CimType::kUint32, false},
      {"Win32_PhysicalMemory", "Capacity", CimType::kUint64, false},
      {"Win32_Processor", "Stepping", CimType::kString, false},
      {"Win32_Processor", "CurrentClockSpeed", CimType::kUint32, false},
      {"CIM_CacheMemory", "Level", CimType::kUint16, false},
      {"Win32_CacheMemory", "InstalledSize", CimType::kUint32, false},
      {"Win32_UserAccount", "AccountType", CimType::kUint32, false},
      {"Win32_UserAccount", "LocalAccount", CimType::kBoolean, false},  // from Win32_Account
      {"Win32_DiskDrive", "TotalCylinders", CimType::kUint64, false},
      {"Win32_LogicalDisk", "FreeSpace", CimType::kUint64, false},      // from CIM_LogicalDisk
      {"Win32_LogicalDisk", "DriveType", CimType::kUint32, false},
      {"Win32_Share", "Type", CimType::kUint32, false},
      {"Win32_NetworkAdapterConfiguration", "IPAddress", CimType::kString, true},
      {"Win32_NetworkAdapter", "Speed", CimType::kUint64, false},
      {"Win32_NetworkAdapter", "AdapterTypeID", CimType::kUint16, false},
      {"Win32_Printer", "Capabilities", CimType::kUint16, true},
      {"Win32_VideoController", "CurrentNumberOfColors", CimType::kUint64, false},
      {"Win32_VideoController", "DriverDate", CimType::kDateTime, false},
      {"Win32_BaseService", "StartMode", CimType::kString, false},
      {"Win32_Service", "ProcessId", CimType::kUint32, false},
      {"Win32_Service", "AcceptStop", CimType::kBoolean, false},  // from Win32_BaseService
      {"Win32_Process", "Handle", CimType::kString, false},
      {"Win32_Process", "UserModeTime", CimType::kUint64, false},
      {"Win32_Process", "Priority", CimType::kUint32, false},
      {"Win32_QuickFixEngineering", "InstalledOn", CimType::kString, false},
      {"Win32_Product", "InstallDate", CimType::kString, false},
      {"Win32_Environment", "SystemVariable", CimType::kBoolean, false},
      {"AntiVirusProduct", "productState", CimType::kUint32, false},
      {"CIM_DataFile", "FileSize", CimType::kUint64, false},
  };
  const WmiSchema& schema = WmiSchema::Standard();
  for (const Case& c : cases) {
    const WmiClassDefinition* definition = schema.Find(c.className);
    ASSERT_NE(definition, nullptr) << c.className;
    const WmiPropertyDefinition* property = definition->FindProperty(c.property);
    ASSERT_NE(property, nullptr) << c.className << "." << c.property;
    EXPECT_EQ(property->type, c.type) << c.className << "." << c.property;
    EXPECT_EQ(property->isArray, c.isArray) << c.className << "." << c.property;
  }
  EXPECT_EQ(schema.Find("win32_useraccount"), schema.Find("Win32_UserAccount"));
  EXPECT_EQ(schema.Find("Win32_Fan"), nullptr);
}

TEST(StandardWmiSchema, ListsPropertiesInWmiOrderWithInheritedOnes) {
  const WmiClassDefinition* service = WmiSchema::Standard().Find("Win32_Service");
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->Superclass(), "Win32_BaseService");
  std::vector<std::string> names;
  for (const auto& property : service->Properties()) names.push_back(property.name);
  const std::vector<std::string> head = {"AcceptPause", "AcceptStop", "Caption", "CheckPoint", "CreationClassName"};
  ASSERT_GE(names.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5), head);
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_LT(TextTools::ToLowerAscii(names[i - 1]), TextTools::ToLowerAscii(names[i]));
  }
  EXPECT_TRUE(service->FindProperty("Name")->isKey);
  EXPECT_NE(service->FindMethod("StopService"), nullptr);  // inherited
}

// The signatures the requests set up: the order and types of the
// in-parameters, and "ReturnValue" last among the out-parameters.
TEST(StandardWmiSchema, DeclaresTheMethodSignaturesTheRequestsCall) {
  struct Case {
    const char* className;
    const char* method;
    std::string inSignature;
    std::string outSignature;
  };
  const std::vector<Case> cases = {
      {"Win32_BaseService", "Create",
       "string Name, string DisplayName, string PathName, uint8 ServiceType, uint8 ErrorControl, string StartMode, "
       "boolean DesktopInteract, string StartName, string StartPassword, string LoadOrderGroup, "
       "string[] LoadOrderGroupDependencies, string[] ServiceDependencies",
       "uint32 ReturnValue"},
      {"Win32_BaseService", "StartService", "", "uint32 ReturnValue"},
      {"Win32_BaseService", "ChangeStartMode", "string StartMode", "uint32 ReturnValue"},
      {"Win32_Service", "Delete", "", "uint32 ReturnValue"},
      {"Win32_Process", "Create", "string CommandLine, string CurrentDirectory, object ProcessStartupInformation",
       "uint32 ProcessId, uint32 ReturnValue"},
      {"Win32_Process", "Terminate", "uint32 Reason", "uint32 ReturnValue"},
      {"Win32_Process", "SetPriority", "sint32 Priority", "uint32 ReturnValue"},
      {"Win32_OperatingSystem", "Win32Shutdown", "sint32 Flags, sint32 Reserved", "uint32 ReturnValue"},
      {"StdRegProv", "EnumKey", "uint32 hDefKey, string sSubKeyName", "string[] sNames, uint32 ReturnValue"},
      {"StdRegProv", "EnumValues", "uint32 hDefKey, string sSubKeyName",
       "string[] sNames, sint32[] Types, uint32 ReturnValue"},
      {"StdRegProv", "GetStringValue", "uint32 hDefKey, string sSubKeyName, string sValueName",
       "string sValue, uint32 ReturnValue"},
  };
  const auto text = [](const std::vector<WmiParameterDefinition>& parameters) {
    std::string out;
    for (const auto& p : parameters) {
      if (!out.empty()) out += ", ";
      out += std::string(CimTypeName(p.type)) + (p.isArray ? "[] " : " ") + p.name;
    }
    return out;
  };
  for (const Case& c : cases) {
    const WmiClassDefinition* definition = WmiSchema::Standard().Find(c.className);
    ASSERT_NE(definition, nullptr) << c.className;
    const WmiMethodDefinition* method = definition->FindMethod(c.method);
    ASSERT_NE(method, nullptr) << c.className << "." << c.method;
    EXPECT_EQ(text(method->inParameters), c.inSignature) << c.className << "." << c.method;
    EXPECT_EQ(text(method->outParameters), c.outSignature) << c.className << "." << c.method;
  }
}

// What the service creation puts fits the signature; a parameter it lacks
// or a value of the wrong type does not.
TEST(WmiMethodDefinition, InParametersRefuseWhatTheSignatureLacksOrCannotHold) {
  const WmiMethodDefinition* create = WmiSchema::Standard().Find("Win32_BaseService")->FindMethod("Create");
  WmiObject in = create->SpawnInParameters();
  EXPECT_EQ(in.ClassName(), "__PARAMETERS");
  EXPECT_EQ(in.Properties().size(), create->inParameters.size());
  const std::vector<std::pair<std::string, WmiValue>> puts = {
      {"Name", WmiValue::Text("svc")},          {"DisplayName", WmiValue::Text("Service")},
      {"PathName", WmiValue::Text("/bin/x")},   {"ServiceType", WmiValue::Signed(16)},
      {"ErrorControl", WmiValue::Signed(0)},    {"StartMode", WmiValue::Text("Automatic")},
      {"DesktopInteract", WmiValue::Boolean(false)}, {"StartName", WmiValue::Text(".\\user")},
      {"StartPassword", WmiValue::Text("secret")},
  };
  for (const auto& [name, value] : puts) EXPECT_EQ(in.Put(name, value), kWbemSNoError) << name;
  EXPECT_EQ(create->CheckInParameters(&in), kWbemSNoError);

  EXPECT_EQ(in.Put("Password", WmiValue::Text("x")), kWbemENotFound);
  EXPECT_EQ(in.Put("ServiceType", WmiValue::Signed(256)), kWbemETypeMismatch);
  EXPECT_EQ(in.Put("DesktopInteract", WmiValue::Text("no")), kWbemETypeMismatch);

  // The provider's side of the same check.
  WmiObject foreign("__PARAMETERS");
  foreign.Add({"Password", CimType::kString, false, WmiValue::Text("x")});
  EXPECT_EQ(create->CheckInParameters(&foreign), kWbemEInvalidMethodParameters);
  WmiObject wrong("__PARAMETERS");
  wrong.Add({"ServiceType", CimType::kString, false, WmiValue::Text("16")});
  EXPECT_EQ(create->CheckInParameters(&wrong), kWbemEInvalidMethodParameters);
  EXPECT_EQ(create->CheckInParameters(nullptr), kWbemSNoError);

  const WmiObject out = create->SpawnOutParameters();
  ASSERT_EQ(out.Properties().size(), 1u);
  EXPECT_EQ(out.Properties()[0].name, "ReturnValue");
}

TEST(WmiSchema, RefusesBrokenDeclarationsNamingTheClass) {
  struct Case {
    WmiClassDeclaration declaration;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {{"A", "", "uint33 X", ""}, "unknown type"},
      {{"A", "", "string", ""}, "bad property"},
      {{"A", "", "string X Y", ""}, "bad property"},
      {{"A", "", "string X; uint32 x", ""}, "declared twice"},
      {{"A", "B", "", ""}, "not declared before it"},
      {{"A", "", "", "uint32 M(inout string X)"}, "bad parameter"},
      {{"A", "", "", "uint32 M(in string X"}, "bad method"},
      {{"A", "", "", "number M()"}, "unknown return type"},
      {{"1A", "", "", ""}, "bad class name"},
  };
  for (const Case& c : cases) {
    const Result<WmiSchema> built = WmiSchema::Build(std::span(&c.declaration, 1));
    ASSERT_FALSE(built) << c.reason;
    EXPECT_EQ(built.GetStatus().Subject(), c.declaration.name);
    EXPECT_NE(built.GetStatus().Reason().find(c.reason), std::string::npos) << built.GetStatus().Text();
  }
  const WmiClassDeclaration twice[] = {{"A", "", "", ""}, {"a", "", "", ""}};
  EXPECT_FALSE(WmiSchema::Build(twice));
}

}  // namespace
}  // namespace qv
