// The provider seam as the requests use it, through the in-memory provider:
// connecting, querying and enumerating through the shared evaluator,
// releasing early, and setting up and running a method.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "interface_library/wmi/wmi_object_text_renderer.h"
#include "interface_library/wmi/wmi_schema.h"
#include "tests/interface_library/wmi/memory_wmi_provider.h"

namespace qv {
namespace {

using V = WmiValue;

constexpr std::int32_t kQueryFlags = kWbemFlagForwardOnly | kWbemFlagReturnImmediately;

WmiObject Service(const char* className, const char* name, const char* state) {
  WmiObject object = WmiSchema::Standard().Find(className)->SpawnInstance();
  EXPECT_EQ(object.Put("Name", V::Text(name)), 0);
  EXPECT_EQ(object.Put("State", V::Text(state)), 0);
  return object;
}

class WmiProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    provider_.AddInstance("root\\cimv2", Service("Win32_Service", "Spooler", "Running"), "Win32_BaseService");
    provider_.AddInstance("root\\cimv2", Service("Win32_SystemDriver", "disk", "Running"), "Win32_BaseService");
    provider_.AddInstance("root\\cimv2", Service("Win32_Service", "wuauserv", "Stopped"), "Win32_BaseService");
    for (int i = 0; i < 3; ++i) {
      provider_.AddInstance("root\\cimv2", Service("Win32_Service", ("svc" + std::to_string(i)).c_str(), "Stopped"));
    }
    provider_.AddNamespace("root\\SecurityCenter2");
  }

  std::unique_ptr<WmiConnection> Connect(const char* path = "\\\\pc1\\root\\cimv2") {
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    EXPECT_EQ(provider_.ConnectServer(path, std::nullopt, std::nullopt, kWbemFlagConnectUseMaxWait, connection, detail),
              kWbemSNoError)
        << detail;
    return connection;
  }

  // The names an enumerator answers, then its last answer as "=<code>".
  static std::string Drain(WmiEnumerator& enumerator) {
    std::string out;
    WmiObject object;
    HResult answer;
    while ((answer = enumerator.Next(object)) == kWbemSNoError) {
      out += object.Get("Name") ? object.Get("Name")->AsText() : "?";
      out += ",";
    }
    return out + "=" + std::to_string(answer);
  }

  test::MemoryWmiProvider provider_;
};

TEST_F(WmiProviderTest, ConnectAnswersEachRefusalWithItsCode) {
  struct Case {
    const char* path;
    std::optional<std::string> user, password;
    bool unreachable;
    HResult code;
  };
  provider_.SetOnlyLogin("CORP\\auditor", "pw");
  const std::vector<Case> cases = {
      {"\\\\pc1\\root\\cimv2", "CORP\\auditor", "pw", false, kWbemSNoError},
      {"\\\\pc1\\root\\cimv2", "CORP\\auditor", "wrong", false, kWbemEAccessDenied},
      {"\\\\pc1\\root\\cimv2", std::nullopt, std::nullopt, false, kWbemEAccessDenied},
      {"\\\\pc1\\root\\nothing", "CORP\\auditor", "pw", false, kWbemEInvalidNamespace},
      {"\\\\pc1", "CORP\\auditor", "pw", false, kWbemEInvalidNamespace},
      {"\\\\pc1\\root\\cimv2", "CORP\\auditor", "pw", true, kRpcEServerUnavailable},
  };
  for (const Case& c : cases) {
    provider_.SetUnreachable(c.unreachable);
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    EXPECT_EQ(provider_.ConnectServer(c.path, c.user, c.password, 0, connection, detail), c.code) << c.path;
    EXPECT_EQ(connection != nullptr, c.code == kWbemSNoError) << c.path;
    EXPECT_EQ(detail.empty(), c.code == kWbemSNoError) << c.path;
    EXPECT_EQ(detail.find("pw"), std::string::npos) << detail;
  }
}

TEST_F(WmiProviderTest, QueriesAndEnumerationsAnswerThroughTheEvaluator) {
  auto connection = Connect();
  struct Case {
    const char* language;
    const char* query;  // a class name when language is null
    HResult code;
    std::string drained;
  };
  const std::vector<Case> cases = {
      {nullptr, "Win32_BaseService", kWbemSNoError, "Spooler,disk,wuauserv,=1"},
      {nullptr, "win32_service", kWbemSNoError, "svc0,svc1,svc2,=1"},
      {nullptr, "Win32_Share", kWbemSNoError, "=1"},  // a known class without instances
      {nullptr, "Win32_Nothing", kWbemEInvalidClass, ""},
      {nullptr, "Win32_Service WHERE 1=1", kWbemEInvalidClass, ""},
      {"WQL", "SELECT Name FROM Win32_BaseService WHERE State = 'running'", kWbemSNoError, "Spooler,disk,=1"},
      {"wql", "select * from Win32_Service where Name like 'svc[02]'", kWbemSNoError, "svc0,svc2,=1"},
      {"WQL", "SELECT * FROM Win32_Service WHERE", kWbemEInvalidQuery, ""},
      {"WQL", "SELECT Nonsense FROM Win32_Service", kWbemEInvalidQuery, ""},
      {"WQL", "SELECT * FROM Win32_Nothing", kWbemEInvalidClass, ""},
      {"SQL", "SELECT * FROM Win32_Service", kWbemEInvalidQueryType, ""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<WmiEnumerator> enumerator;
    const HResult code = c.language ? connection->ExecQuery(c.language, c.query, kQueryFlags, enumerator)
                                    : connection->CreateInstanceEnum(c.query, kQueryFlags, enumerator);
    EXPECT_EQ(code, c.code) << c.query;
    if (code != kWbemSNoError) {
      EXPECT_EQ(enumerator, nullptr);
      EXPECT_FALSE(connection->FailureDetail().empty()) << c.query;
      continue;
    }
    ASSERT_NE(enumerator, nullptr);
    EXPECT_EQ(Drain(*enumerator), c.drained) << c.query;
    WmiObject object;
    EXPECT_EQ(enumerator->Next(object), kWbemSFalse);  // stays at the end
  }

  std::unique_ptr<WmiEnumerator> projected;
  ASSERT_EQ(connection->ExecQuery("WQL", "SELECT State FROM Win32_Service WHERE Name = 'svc1'", 0, projected), 0);
  WmiObject object;
  ASSERT_EQ(projected->Next(object), 0);
  EXPECT_EQ(RenderWmiObjectText(object), "instance of Win32_Service {\n\tState = \"Stopped\";\n};");
}

TEST_F(WmiProviderTest, AnEnumerationFailsAtItsRowAndIsReleasedEarly) {
  auto connection = Connect();
  provider_.FailEnumerationAt(1, kWbemETransportFailure);
  std::unique_ptr<WmiEnumerator> failing;
  ASSERT_EQ(connection->CreateInstanceEnum("Win32_BaseService", kQueryFlags, failing), 0);
  EXPECT_EQ(Drain(*failing), "Spooler,=" + std::to_string(kWbemETransportFailure));
  EXPECT_FALSE(failing->FailureDetail().empty());
  WmiObject object;
  EXPECT_EQ(failing->Next(object), kWbemETransportFailure);  // the enumeration is over
  failing.reset();
  EXPECT_EQ(provider_.LiveEnumerators(), 0);

  provider_.FailEnumerationAt(100, kWbemETransportFailure);
  std::unique_ptr<WmiEnumerator> early;
  ASSERT_EQ(connection->CreateInstanceEnum("Win32_BaseService", kQueryFlags, early), 0);
  ASSERT_EQ(early->Next(object), 0);
  EXPECT_EQ(provider_.LiveEnumerators(), 1);
  // The enumerator owns what it reads: it outlives its connection.
  connection.reset();
  EXPECT_EQ(early->Next(object), 0);
  EXPECT_EQ(*object.Get("Name"), V::Text("disk"));
  early.reset();
  EXPECT_EQ(provider_.LiveEnumerators(), 0);
}

TEST_F(WmiProviderTest, AMethodIsSetUpFromItsSignatureAndRun) {
  auto connection = Connect();
  WmiObject answer = WmiSchema::Standard().Find("Win32_Process")->FindMethod("SetPriority")->SpawnOutParameters();
  ASSERT_EQ(answer.Put("ReturnValue", V::Signed(0)), 0);
  provider_.SetMethodAnswer("Win32_Process", "SetPriority", answer);

  // The steps of a method call: the class, its method, the in-parameters.
  WmiClassDefinition definition;
  ASSERT_EQ(connection->GetObject("Win32_Process", definition), 0);
  const WmiMethodDefinition* method = definition.FindMethod("SetPriority");
  ASSERT_NE(method, nullptr);
  ASSERT_TRUE(method->HasInSignature());
  WmiObject in = method->SpawnInParameters();
  ASSERT_EQ(in.Put("Priority", V::Signed(16384)), 0);
  WmiObject out;
  ASSERT_EQ(connection->ExecMethod("\\\\pc1\\root\\cimv2:Win32_Process.Handle=1234", "SetPriority", &in, out), 0);
  EXPECT_NE(RenderWmiObjectText(out).find("ReturnValue = 0"), std::string::npos);

  const auto calls = provider_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].className, "Win32_Process");
  EXPECT_EQ(calls[0].method, "SetPriority");
  EXPECT_EQ(calls[0].objectPath, "\\\\pc1\\root\\cimv2:Win32_Process.Handle=1234");
  EXPECT_EQ(*calls[0].inParameters->Get("Priority"), V::Signed(16384));

  WmiClassDefinition none;
  EXPECT_EQ(connection->GetObject("Win32_Nothing", none), kWbemENotFound);
  struct Case {
    const char* path;
    const char* method;
    bool withParameters;
    HResult code;
  };
  WmiObject foreign("__PARAMETERS");
  foreign.Add({"Priority", CimType::kString, false, V::Text("high")});
  const std::vector<Case> cases = {
      {"Win32_Process.Handle=1", "Explode", false, kWbemEInvalidMethod},
      {"Win32_Nothing.Handle=1", "SetPriority", false, kWbemEInvalidClass},
      {"Win32_Process.Handle=", "SetPriority", false, kWbemEInvalidObjectPath},
      {"Win32_Process.Handle=1", "SetPriority", true, kWbemEInvalidMethodParameters},
      {"Win32_Process.Handle=1", "Terminate", false, kWbemENotSupported},  // no answer set
  };
  for (const Case& c : cases) {
    WmiObject untouched;
    EXPECT_EQ(connection->ExecMethod(c.path, c.method, c.withParameters ? &foreign : nullptr, untouched), c.code)
        << c.method;
    EXPECT_TRUE(untouched.Properties().empty());
    EXPECT_FALSE(connection->FailureDetail().empty());
  }
}

TEST_F(WmiProviderTest, CallSecurityIsRecordedAsGiven) {
  auto connection = Connect();
  const WmiIdentity identity{"auditor", "CORP", "pw"};
  EXPECT_EQ(connection->SetCallSecurity(&identity), 0);
  EXPECT_EQ(connection->SetCallSecurity(nullptr), 0);
  const auto identities = provider_.Identities();
  ASSERT_EQ(identities.size(), 2u);
  EXPECT_EQ(identities[0]->domain, "CORP");
  EXPECT_EQ(identities[0]->user, "auditor");
  EXPECT_FALSE(identities[1].has_value());
}

TEST_F(WmiProviderTest, ServesSeveralThreadsEachWithItsConnection) {
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        std::unique_ptr<WmiConnection> connection;
        std::string detail;
        if (provider_.ConnectServer("\\\\.\\root\\cimv2", std::nullopt, std::nullopt, 0, connection, detail) != 0) {
          ++failures;
          continue;
        }
        std::unique_ptr<WmiEnumerator> enumerator;
        if (connection->ExecQuery("WQL", "SELECT Name FROM Win32_BaseService WHERE State <> 'Running'", 0,
                                  enumerator) != 0 ||
            Drain(*enumerator) != "wuauserv,=1") {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(provider_.LiveEnumerators(), 0);
}

}  // namespace
}  // namespace qv
