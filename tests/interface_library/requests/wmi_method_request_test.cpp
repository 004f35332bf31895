// LaunchWMIControl's requests over the in-memory machine: argument counts,
// service creation, methods set up against their signatures, the record's
// connection and its release, and the limits.
#include "interface_library/requests/wmi_method_request.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interface_library/requests/request_record.h"
#include "interface_library/requests/wmi_query_request.h"
#include "tests/interface_library/requests/wmi_request_fixture.h"

namespace qv {
namespace {

using test::LogOf;
using test::OnNewThread;
using test::OutOf;

constexpr char16_t kNamespace[] = u"\\\\pc1\\root\\cimv2";

Variant Text(std::u16string_view text) {
  Variant value{};
  EXPECT_TRUE(MakeVariantText(value, text));
  return value;
}

// A caller's value array, cleared when the test is done with it.
struct Values {
  std::vector<Variant> items;
  Values() = default;
  Values(std::initializer_list<Variant> list) : items(list) {}
  ~Values() {
    for (Variant& value : items) VariantClear(value);
  }
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;
};

// The arguments of operation 20: method, class, path, the unread integer,
// then name and value pairs.
void MethodValues(Values& values, std::u16string_view method, std::u16string_view className, std::u16string_view path,
                  std::initializer_list<std::pair<std::u16string_view, Variant>> parameters = {}) {
  values.items = {Text(method), Text(className), Text(path), VariantOfInt32(0)};
  for (const auto& [name, value] : parameters) {
    values.items.push_back(Text(name));
    values.items.push_back(value);
  }
}

WMI_Interface MethodRequest(Values& values, int32_t operation = 20) {
  WMI_Interface request{};
  request.osVersion = 0xA000;
  request.accessText = kAccessText;
  request.logging = 1;
  request.operation = operation;
  request.namespacePath = kNamespace;
  request.values = values.items.data();
  request.valueCount = static_cast<int32_t>(values.items.size());
  return request;
}

// The value a recorded call passed for a parameter; nullopt when it was null
// or there were no in-parameters.
std::optional<WmiValue> Passed(const test::MemoryWmiProvider::Call& call, std::string_view name) {
  if (!call.inParameters) return std::nullopt;
  const WmiValue* value = call.inParameters->Get(name);
  if (value == nullptr || value->IsNull()) return std::nullopt;
  return *value;
}

class WmiMethodRequestTest : public test::WmiRequestTest {};

TEST_F(WmiMethodRequestTest, CountsAreCheckedBeforeAnythingConnects) {
  struct Case {
    int32_t operation;
    int32_t count;
    int32_t answer;
  };
  const Case cases[] = {{15, 4, -3}, {15, 6, -3}, {20, 3, -4}, {20, 0, -4}, {7, 6, -1}};
  OnNewThread([&] {
    for (const Case& c : cases) {
      Values values;
      for (int i = 0; i < 6; ++i) values.items.push_back(Text(u"x"));
      WMI_Interface request = MethodRequest(values, c.operation);
      request.valueCount = c.count;
      request.queryOrPath = u"/usr/sbin/engine";
      EXPECT_EQ(LaunchWMIControlRequest(request), c.answer) << c.operation << "/" << c.count;
      EXPECT_EQ(request.state & kStateConnected, 0u);
      EXPECT_EQ(request.locator, nullptr);
      EXPECT_EQ(request.values, values.items.data());
      EXPECT_EQ(request.valueCount, c.count);
      EXPECT_EQ(ReleaseRequest(&request, true, true), 1);
    }
    EXPECT_TRUE(provider_->Calls().empty());
  });
}

TEST_F(WmiMethodRequestTest, CreatesAServiceWithEachStartType) {
  const std::map<int32_t, std::optional<std::string>> startModes = {
      {0, "Automatic"}, {1, "Boot"},     {2, "System"},    {3, "Automatic"},
      {4, "Manual"},    {5, "Disabled"}, {9, std::nullopt}, {-1, std::nullopt}};
  OnNewThread([&] {
    for (const auto& [startType, startMode] : startModes) {
      Values values{Text(u"QuorvantisEngine2"), Text(u"Quorvantis Engine"), VariantOfInt32(startType),
                    VariantOfInt32(0), Text(u""), Text(u"")};
      WMI_Interface request = MethodRequest(values, 15);
      request.valueCount = 5;
      request.queryOrPath = u"/opt/quorvantis/bin/engine";
      ASSERT_EQ(LaunchWMIControlRequest(request), 1) << startType;
      const auto call = provider_->Calls().back();
      EXPECT_EQ(call.className, "Win32_BaseService");
      EXPECT_EQ(call.method, "Create");
      EXPECT_EQ(call.objectPath, "\\\\pc1\\root\\cimv2:Win32_BaseService");
      EXPECT_EQ(Passed(call, "Name"), WmiValue::Text("QuorvantisEngine2"));
      EXPECT_EQ(Passed(call, "DisplayName"), WmiValue::Text("Quorvantis Engine"));
      EXPECT_EQ(Passed(call, "PathName"), WmiValue::Text("/opt/quorvantis/bin/engine"));
      EXPECT_EQ(Passed(call, "ServiceType"), WmiValue::Unsigned(16));
      EXPECT_EQ(Passed(call, "ErrorControl"), WmiValue::Unsigned(0));
      EXPECT_EQ(Passed(call, "DesktopInteract"), WmiValue::Boolean(false));
      EXPECT_EQ(Passed(call, "StartMode"),
                startMode ? std::optional<WmiValue>(WmiValue::Text(*startMode)) : std::nullopt)
          << startType;
      EXPECT_EQ(Passed(call, "StartName"), std::nullopt) << "no account: the system account";
      EXPECT_EQ(OutOf(request), "instance of __PARAMETERS {\n\tReturnValue = 0;\n};");
      EXPECT_NE(request.ownership & kLibraryOutParameters, 0u);
      EXPECT_EQ(request.result, 0);
      EXPECT_EQ(request.values, values.items.data()) << "the caller's array is back";
      EXPECT_EQ(request.valueCount, 5);
      EXPECT_EQ(ReleaseRequest(&request, true, true), 1);
      EXPECT_EQ(ComInitialisationCount(), 0);
    }
  });
}

TEST_F(WmiMethodRequestTest, AServiceRunsUnderAnAccountOnlyWithItsPassword) {
  OnNewThread([&] {
    struct Case {
      const char16_t* account;
      const char16_t* password;
      bool underAccount;
    };
    for (const Case c : {Case{u".\\svc", u"pw", true}, Case{u".\\svc", u"", false}, Case{u"", u"pw", false}}) {
      Values values{Text(u"QuorvantisEngine2"), Text(u"Engine"), VariantOfInt32(4), VariantOfInt32(0),
                    Text(c.account), Text(c.password)};
      WMI_Interface request = MethodRequest(values, 15);
      request.valueCount = 5;
      request.queryOrPath = u"/opt/quorvantis/bin/engine";
      ASSERT_EQ(LaunchWMIControlRequest(request), 1);
      const auto call = provider_->Calls().back();
      EXPECT_EQ(Passed(call, "StartName").has_value(), c.underAccount);
      EXPECT_EQ(Passed(call, "StartPassword").has_value(), c.underAccount);
      if (c.underAccount) {
        EXPECT_EQ(Passed(call, "StartPassword"), WmiValue::Text("pw"));
      }
      EXPECT_EQ(LogOf(request).find("pw"), std::string::npos) << "no password in the log";
      ReleaseRequest(&request, true, true);
    }
    // Without an executable path or a namespace nothing is created.
    Values values{Text(u"S"), Text(u"S"), VariantOfInt32(3), VariantOfInt32(0), Text(u""), Text(u"")};
    const size_t calls = provider_->Calls().size();
    WMI_Interface noPath = MethodRequest(values, 15);
    noPath.valueCount = 5;
    EXPECT_EQ(LaunchWMIControlRequest(noPath), -1);
    WMI_Interface noNamespace = MethodRequest(values, 15);
    noNamespace.valueCount = 5;
    noNamespace.queryOrPath = u"/bin/true";
    noNamespace.namespacePath = nullptr;
    EXPECT_EQ(LaunchWMIControlRequest(noNamespace), -1);
    EXPECT_EQ(provider_->Calls().size(), calls);
    ReleaseRequest(&noPath, true, true);
    ReleaseRequest(&noNamespace, true, true);
  });
}

TEST_F(WmiMethodRequestTest, AMethodRunsWithItsParametersAndAnswersInTheRecord) {
  OnNewThread([&] {
    Values values;
    MethodValues(values, u"Create", u"Win32_Process", u"Win32_Process",
                 {{u"CommandLine", Text(u"notepad.exe a.txt")}, {u"CurrentDirectory", Text(u"C:\\")}});
    WMI_Interface request = MethodRequest(values);
    ASSERT_EQ(LaunchWMIControlRequest(request), 1);
    const auto call = provider_->Calls().back();
    EXPECT_EQ(call.method, "Create");
    EXPECT_EQ(Passed(call, "CommandLine"), WmiValue::Text("notepad.exe a.txt"));
    EXPECT_EQ(Passed(call, "CurrentDirectory"), WmiValue::Text("C:\\"));
    EXPECT_EQ(OutOf(request), "instance of __PARAMETERS {\n\tReturnValue = 0;\n};");
    EXPECT_EQ(request.result, 0);
    EXPECT_EQ(LogOf(request),
              "Create\r\nCreateWMIConnection\r\nNote: Security already set\r\n[XP or better]\r\n"
              "Server connected\r\nConnection authorized\r\n");
    EXPECT_EQ(request.values, values.items.data());
    EXPECT_EQ(request.valueCount, 8);
    EXPECT_EQ(request.classObject, nullptr) << "the class object goes after the call";

    // A second call reuses the record's connection; count 4 and 5 run the
    // method without parameters.
    for (int32_t count : {4, 5}) {
      Values start;
      MethodValues(start, u"StartService", u"Win32_BaseService", u"Win32_BaseService.Name=\"Spooler\"");
      start.items.push_back(Text(u"ignored"));
      request.values = start.items.data();
      request.valueCount = count;
      ASSERT_EQ(LaunchWMIControlRequest(request), 1);
      EXPECT_EQ(provider_->Calls().back().method, "StartService");
      EXPECT_FALSE(provider_->Calls().back().inParameters.has_value());
      EXPECT_EQ(OutOf(request), "instance of __PARAMETERS {\n\tReturnValue = 10;\n};");
      EXPECT_EQ(LogOf(request), "Create\r\nCreateWMIConnection\r\nServer connection already open\r\n");
    }
    ReleaseRequest(&request, true, true);
  });
}

TEST_F(WmiMethodRequestTest, EachFailingStepIsNotedAndStillAnswersOne) {
  struct Case {
    const char16_t* className;
    const char16_t* method;
    std::vector<std::pair<std::u16string, Variant>> parameters;
    HResult result;
    std::string tail;  // the log after "Connection authorized\r\n"
  };
  const Case cases[] = {
      {u"Win32_Nothing", u"Create", {}, kWbemENotFound, "GetObject: Failure\r\n"},
      {u"Win32_Process", u"Fly", {}, kWbemENotFound, "GetMethod: Failure\r\n"},
      {u"Win32_Process", u"Terminate", {{u"Reason", VariantOfBool(true)}}, kWbemETypeMismatch,
       "Paramsetup: Failure\r\nType mismatch: -2147217403\r\n"},
      {u"Win32_Process", u"Terminate", {{u"Signal", VariantOfInt32(9)}}, kWbemENotFound,
       "Paramsetup: Failure\r\nNot found: -2147217406\r\n"},
      {u"Win32_Process", u"Terminate", {{u"Reason", VariantOfInt32(-1)}}, kWbemETypeMismatch,
       "Paramsetup: Failure\r\nType mismatch: -2147217403\r\n"},
      {u"Win32_Process", u"Terminate", {{u"Reason", VariantOfInt32(1)}}, kWbemENotSupported,
       "ExecMethod: Failure\r\nNot supported: -2147217396\r\nTerminate is not supported\r\n"},
  };
  OnNewThread([&] {
    for (const Case& c : cases) {
      Values values;
      MethodValues(values, c.method, c.className, u"Win32_Process.Handle=\"1\"");
      for (const auto& [name, value] : c.parameters) {
        values.items.push_back(Text(name));
        values.items.push_back(value);
      }
      WMI_Interface request = MethodRequest(values);
      EXPECT_EQ(LaunchWMIControlRequest(request), 1);
      EXPECT_EQ(request.result, c.result) << test::LogOf(request);
      EXPECT_EQ(request.outParameters, nullptr);
      const std::string log = LogOf(request);
      const std::string authorized = "Connection authorized\r\n";
      ASSERT_NE(log.find(authorized), std::string::npos) << log;
      EXPECT_EQ(log.substr(log.find(authorized) + authorized.size()), c.tail);
      ReleaseRequest(&request, true, true);
    }
  });
}

TEST_F(WmiMethodRequestTest, MethodClassAndPathAreCutTo100Characters) {
  OnNewThread([&] {
    const std::u16string handle(77, u'7');
    const std::u16string path = u"Win32_Process.Handle=\"" + handle + u"\"";
    ASSERT_EQ(path.size(), 100u);
    Values values;
    MethodValues(values, u"Create", u"Win32_Process", path + u"and more",
                 {{u"CommandLine", Text(u"true")}});
    WMI_Interface request = MethodRequest(values);
    ASSERT_EQ(LaunchWMIControlRequest(request), 1);
    ASSERT_EQ(request.result, 0) << LogOf(request);
    EXPECT_EQ(provider_->Calls().back().objectPath, Utf16ToUtf8(path));
    ReleaseRequest(&request, true, true);
  });
}

TEST_F(WmiMethodRequestTest, ADomainUserConnectsWithTheWholeNameAndSecuresWithItsParts) {
  provider_->SetOnlyLogin("CORP\\alice", "s3cret");
  OnNewThread([&] {
    Values values;
    MethodValues(values, u"StartService", u"Win32_BaseService", u"Win32_BaseService.Name=\"Spooler\"");
    WMI_Interface request = MethodRequest(values);
    request.user = u"CORP\\alice";
    request.password = u"s3cret";
    ASSERT_EQ(LaunchWMIControlRequest(request), 1);
    EXPECT_EQ(request.result, 0) << LogOf(request);
    const std::optional<WmiIdentity> identity = provider_->Identities().back();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->domain, "CORP");
    EXPECT_EQ(identity->user, "alice");
    EXPECT_EQ(identity->password, "s3cret");
    EXPECT_NE(LogOf(request).find("\r\nCORP\\alice\r\n"), std::string::npos) << "the user is noted";
    EXPECT_EQ(LogOf(request).find("s3cret"), std::string::npos) << "the password never is";
    ReleaseRequest(&request, true, true);
  });
}

TEST_F(WmiMethodRequestTest, AFailedConnectReleasesTheConnectionAndKeepsItsLog) {
  provider_->SetOnlyLogin("CORP\\alice", "s3cret");
  OnNewThread([&] {
    Values values;
    MethodValues(values, u"StartService", u"Win32_BaseService", u"Win32_BaseService.Name=\"Spooler\"");
    WMI_Interface request = MethodRequest(values);
    request.osVersion = 0x5000;
    request.user = u"CORP\\alice";
    request.password = u"wrong";
    ASSERT_EQ(LaunchWMIControlRequest(request), 1);
    EXPECT_EQ(request.result, kWbemEAccessDenied);
    EXPECT_EQ(LogOf(request),
              "Create\r\nCreateWMIConnection\r\nNote: Security already set\r\nCORP\\alice\r\n[W2K or lower]\r\n"
              "The current or specified user name and password were not valid or authorized to make the "
              "connection.\r\nlogin CORP\\alice refused\r\nCould not create WMI connection\r\n");
    EXPECT_EQ(request.state & (kStateConnected | kStateComInitialised), 0u);
    EXPECT_EQ(request.locator, nullptr);
    EXPECT_EQ(request.services, nullptr);
    EXPECT_EQ(ComInitialisationCount(), 0) << "COM is undone with the connection";
    EXPECT_TRUE(provider_->Calls().empty());

    // The record starts over on its next call.
    request.password = u"s3cret";
    ASSERT_EQ(LaunchWMIControlRequest(request), 1);
    EXPECT_EQ(request.result, 0) << LogOf(request);
    EXPECT_EQ(LogOf(request).find("already open"), std::string::npos);
    ReleaseRequest(&request, true, true);
  });
}

// A machine that connects but refuses every call security.
class RefusingSecurityProvider : public WmiProvider {
 public:
  class Connection : public WmiConnection {
   public:
    HResult SetCallSecurity(const WmiIdentity*) override { return Fail(kWbemEAccessDenied, "no blanket"); }
    HResult ExecQuery(std::string_view, std::string_view, std::int32_t, std::unique_ptr<WmiEnumerator>&) override {
      return kWbemEFailed;
    }
    HResult CreateInstanceEnum(std::string_view, std::int32_t, std::unique_ptr<WmiEnumerator>&) override {
      return kWbemEFailed;
    }
    HResult GetObject(std::string_view, WmiClassDefinition&) override { return kWbemEFailed; }
    HResult ExecMethod(std::string_view, std::string_view, const WmiObject*, WmiObject&) override {
      return kWbemEFailed;
    }
  };
  HResult ConnectServer(std::string_view, const std::optional<std::string>&, const std::optional<std::string>&,
                        std::int32_t, std::unique_ptr<WmiConnection>& connection, std::string&) override {
    connection = std::make_unique<Connection>();
    return kWbemSNoError;
  }
};

TEST_F(WmiMethodRequestTest, ARefusedCallSecurityReleasesTheConnectionAndKeepsItsLog) {
  SetWmiLocatorForTesting(std::make_shared<RefusingSecurityProvider>());
  OnNewThread([&] {
    Values values;
    MethodValues(values, u"StartService", u"Win32_BaseService", u"Win32_BaseService.Name=\"Spooler\"");
    WMI_Interface request = MethodRequest(values);
    ASSERT_EQ(LaunchWMIControlRequest(request), 1);
    EXPECT_EQ(request.result, kWbemEAccessDenied);
    EXPECT_EQ(LogOf(request),
              "Create\r\nCreateWMIConnection\r\nNote: Security already set\r\n[XP or better]\r\nServer connected\r\n"
              "Connection refused\r\nCould not create WMI connection\r\n");
    EXPECT_EQ(request.services, nullptr);
    EXPECT_EQ(request.state & (kStateConnected | kStateComInitialised), 0u);
    EXPECT_EQ(ComInitialisationCount(), 0);
    ReleaseRequest(&request, true, true);
  });
}

TEST_F(WmiMethodRequestTest, WithLoggingOffNoLogIsMade) {
  OnNewThread([&] {
    Values values;
    MethodValues(values, u"StartService", u"Win32_BaseService", u"Win32_BaseService.Name=\"Spooler\"");
    WMI_Interface request = MethodRequest(values);
    request.logging = 0;
    ASSERT_EQ(LaunchWMIControlRequest(request), 1);
    EXPECT_EQ(request.log, nullptr);
    EXPECT_EQ(request.ownership & kLibraryLog, 0u);
    EXPECT_EQ(OutOf(request), "instance of __PARAMETERS {\n\tReturnValue = 10;\n};");
    ReleaseRequest(&request, true, true);
  });
}

TEST_F(WmiMethodRequestTest, RequestsBeyondTheLimitsAreRefusedWhole) {
  const std::u16string ns1024 = u"\\\\" + std::u16string(1024 - 13, u'h') + u"\\root\\cimv2";
  ASSERT_EQ(ns1024.size(), 1024u);
  const std::u16string ns1025 = u"\\\\h" + ns1024.substr(2);
  const std::u16string name254(254, u'u');
  const std::u16string name255(255, u'u');
  const std::u16string password254(254, u'w');
  const std::u16string password255(255, u'w');
  const std::u16string path1023(1023, u'p');
  const std::u16string path1024(1024, u'p');
  struct Case {
    const char* what;
    int32_t operation;
    const std::u16string* ns;
    const std::u16string* user;
    const std::u16string* password;
    int parameters;
    size_t nameLength;
    const std::u16string* path;
    int32_t answer;
    const char* note;
  };
  const Case cases[] = {
      {"namespace 1024", 20, &ns1024, nullptr, nullptr, 0, 0, nullptr, 1, nullptr},
      {"namespace 1025", 20, &ns1025, nullptr, nullptr, 0, 0, nullptr, -5,
       "Refused: the namespace path is longer than 1024 characters"},
      {"user 254", 20, nullptr, &name254, &password254, 0, 0, nullptr, 1, nullptr},
      {"user 255", 20, nullptr, &name255, &password254, 0, 0, nullptr, -5,
       "Refused: the user name has 255 or more characters"},
      {"password 255", 20, nullptr, &name254, &password255, 0, 0, nullptr, -5,
       "Refused: the password has 255 or more characters"},
      {"ten parameters", 20, nullptr, nullptr, nullptr, 10, 8, nullptr, 1, nullptr},
      {"eleven parameters", 20, nullptr, nullptr, nullptr, 11, 8, nullptr, -5,
       "Refused: more than 10 method parameters"},
      {"name 99", 20, nullptr, nullptr, nullptr, 1, 99, nullptr, 1, nullptr},
      {"name 100", 20, nullptr, nullptr, nullptr, 1, 100, nullptr, -5,
       "Refused: a parameter name has 100 or more characters"},
      {"path 1023", 15, nullptr, nullptr, nullptr, 0, 0, &path1023, 1, nullptr},
      {"path 1024", 15, nullptr, nullptr, nullptr, 0, 0, &path1024, -5,
       "Refused: the executable path is longer than 1023 characters"},
      {"service user 255", 15, nullptr, &name255, &password254, 0, 0, &path1023, -5,
       "Refused: the user name has 255 or more characters"},
  };
  OnNewThread([&] {
    for (const Case& c : cases) {
      const size_t calls = provider_->Calls().size();
      Values values;
      if (c.operation == 15) {
        values.items = {Text(u"S"), Text(u"S"), VariantOfInt32(3), VariantOfInt32(0), Text(u""), Text(u"")};
      } else {
        MethodValues(values, u"StartService", u"Win32_BaseService", u"Win32_BaseService.Name=\"Spooler\"");
        for (int i = 0; i < c.parameters; ++i) {
          std::u16string name(c.nameLength, u'n');
          name[0] = static_cast<char16_t>(u'a' + i);
          values.items.push_back(Text(name));
          values.items.push_back(VariantOfInt32(i));
        }
      }
      WMI_Interface request = MethodRequest(values, c.operation);
      if (c.operation == 15) request.valueCount = 5;
      if (c.ns) request.namespacePath = c.ns->c_str();
      if (c.user) request.user = c.user->c_str();
      if (c.password) request.password = c.password->c_str();
      if (c.path) request.queryOrPath = c.path->c_str();
      EXPECT_EQ(LaunchWMIControlRequest(request), c.answer) << c.what;
      if (c.answer == kRequestBeyondLimits) {
        EXPECT_EQ(LogOf(request), std::string(c.note) + "\r\n") << c.what;
        EXPECT_EQ(request.locator, nullptr) << c.what;
        EXPECT_EQ(provider_->Calls().size(), calls) << c.what;
      } else {
        EXPECT_NE(LogOf(request).find("Server connected"), std::string::npos) << c.what << LogOf(request);
      }
      EXPECT_EQ(LogOf(request).find("wwww"), std::string::npos) << "no password in the log";
      ReleaseRequest(&request, true, true);
    }
  });
}

TEST_F(WmiMethodRequestTest, CleanMemoryReleasesTheConnectionAndComByItsFlags) {
  OnNewThread([&] {
    Values values;
    MethodValues(values, u"StartService", u"Win32_BaseService", u"Win32_BaseService.Name=\"Spooler\"");
    WMI_Interface request = MethodRequest(values);
    request.user = u"alice";
    request.password = u"pw";
    ASSERT_EQ(LaunchWMIControlRequest(request), 1);
    ASSERT_NE(request.services, nullptr);
    ASSERT_NE(request.locator, nullptr);
    ASSERT_NE(request.identity, nullptr);
    ASSERT_EQ(request.state & (kStateConnected | kStateComInitialised), kStateConnected | kStateComInitialised);
    // A query on the same record leaves its session there too.
    request.queryKind = 0;
    request.queryOrPath = u"Win32_Service";
    ASSERT_EQ(QueryWMIRequest(request), 3);
    ASSERT_NE(request.session, nullptr);
    EXPECT_EQ(ComInitialisationCount(), 2);

    EXPECT_EQ(ReleaseRequest(&request, false, false), 1);
    EXPECT_EQ(request.results, nullptr);
    EXPECT_EQ(request.log, nullptr);
    EXPECT_EQ(request.outParameters, nullptr);
    EXPECT_NE(request.services, nullptr) << "objects stay without the first flag";

    EXPECT_EQ(ReleaseRequest(&request, true, false), 1);
    for (void* slot : {request.session, request.locator, request.services, request.enumerator, request.classObject,
                       request.identity}) {
      EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(request.state & kStateConnected, 0u);
    EXPECT_NE(request.state & kStateComInitialised, 0u) << "COM stays without the second flag";
    EXPECT_EQ(ComInitialisationCount(), 1) << "the session undid its own";
    EXPECT_EQ(provider_.use_count(), 2) << "no locator is left";

    EXPECT_EQ(ReleaseRequest(&request, true, true), 1);
    EXPECT_EQ(request.state & kStateComInitialised, 0u);
    EXPECT_EQ(ComInitialisationCount(), 0);
  });
}

}  // namespace
}  // namespace qv
