#include "interface_library/providers/winrm_wmi_provider.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "interface_library/providers/recorded_wmi_provider.h"
#include "interface_library/wmi/wmi_object_path.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"
#include "tests/support/file_contents.h"
#include "tests/support/run_command.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/winrm_test_server.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

using test::WinrmTestServer;

constexpr const char* kUser = "auditor";
constexpr const char* kPassword = "Tr1cky&Secret";

std::vector<std::string> Texts(WmiEnumerator& enumerator, HResult* end = nullptr) {
  std::vector<std::string> texts;
  WmiObject object;
  HResult hr;
  while ((hr = enumerator.Next(object)) == kSOk) texts.push_back(RenderWmiObjectText(object));
  if (end != nullptr) *end = hr;
  return texts;
}

class WinrmProviderTest : public ::testing::Test {
 protected:
  void StartServer(WinrmTestServer::Options options = {}) {
    std::string error;
    ASSERT_TRUE(server_.Start(options, &error)) << error;
  }

  WinrmTarget Target(WinrmTransportKind kind = WinrmTransportKind::kHttp) {
    WinrmTarget target;
    target.host = "winpc";
    target.address = "127.0.0.1";
    target.port = server_.Port();
    target.transport = kind;
    target.receiveTimeout = std::chrono::milliseconds(1500);
    target.connectTimeout = std::chrono::milliseconds(1500);
    return target;
  }

  std::unique_ptr<WinrmWmiProvider> Provider(WinrmTarget target, int pageSize = 2) {
    WinrmProviderOptions options;
    options.hosts["winpc"] = std::move(target);
    options.pageSize = pageSize;
    return std::make_unique<WinrmWmiProvider>(std::move(options));
  }

  std::unique_ptr<WmiConnection> Connect(WmiProvider& provider, const char* ns = "\\\\winpc\\root\\cimv2",
                                         std::string password = kPassword, HResult expected = kSOk) {
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    EXPECT_EQ(provider.ConnectServer(ns, std::string(kUser), password, 0, connection, detail), expected) << detail;
    return connection;
  }

  void ExpectCleanRequests() {
    for (const std::string& problem : server_.Problems()) ADD_FAILURE() << problem;
  }

  WinrmTestServer server_;
};

TEST_F(WinrmProviderTest, SealedQueriesPageThroughPullsAndMatchTheRecordedMachine) {
  StartServer();
  auto provider = Provider(Target(), 2);
  auto connection = Connect(*provider);
  ASSERT_NE(connection, nullptr);

  RecordedWmiProvider recorded({test::RecordedMachinesFixture().string(), "", nullptr, nullptr, nullptr});
  std::unique_ptr<WmiConnection> pc1;
  std::string detail;
  ASSERT_EQ(recorded.ConnectServer("\\\\pc1\\root\\cimv2", std::nullopt, std::nullopt, 0, pc1, detail), kSOk);

  for (const char* className : {"Win32_Service", "Win32_Process", "Win32_OperatingSystem", "Win32_ComputerSystem"}) {
    std::unique_ptr<WmiEnumerator> remote;
    ASSERT_EQ(connection->CreateInstanceEnum(className, 0x30, remote), kSOk) << connection->FailureDetail();
    std::unique_ptr<WmiEnumerator> local;
    ASSERT_EQ(pc1->CreateInstanceEnum(className, 0x30, local), kSOk);
    HResult end = kSOk;
    const std::vector<std::string> texts = Texts(*remote, &end);
    EXPECT_EQ(end, kWbemSFalse);
    EXPECT_EQ(texts, Texts(*local)) << className;
  }
  // A query with a select list answers the queried class.
  std::unique_ptr<WmiEnumerator> query;
  ASSERT_EQ(connection->ExecQuery("WQL", "SELECT Name, State FROM Win32_Service", 0x30, query), kSOk);
  EXPECT_EQ(Texts(*query).size(), 5u);

  // One handshake on one kept-open connection; every body sealed; pages of two.
  EXPECT_EQ(server_.Handshakes(), 1);
  EXPECT_EQ(server_.Connections(), 1);
  int enumerates = 0, pulls = 0, releases = 0;
  for (const WinrmTestServer::Request& request : server_.Requests()) {
    EXPECT_TRUE(request.sealed);
    if (request.action.ends_with("/Enumerate")) ++enumerates;
    if (request.action.ends_with("/Pull")) ++pulls;
    if (request.action.ends_with("/Release")) ++releases;
    if (request.action.ends_with("/Enumerate") && request.filter.find("__NAMESPACE") == std::string::npos) {
      EXPECT_EQ(request.maxElements, 2);
      EXPECT_EQ(request.resourceUri, "http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/*");
    }
  }
  EXPECT_EQ(enumerates, 6);  // the namespace check and five queries
  EXPECT_EQ(pulls, 2 + 2 + 2);  // 5 services, 6 processes, 5 services: two Pulls each
  EXPECT_EQ(releases, 1);       // the namespace check stops after one of three namespaces
  ExpectCleanRequests();
}

TEST_F(WinrmProviderTest, AnEnumerationLeftEarlyIsReleasedAndAnotherConnectSkipsTheCheck) {
  StartServer();
  auto provider = Provider(Target(), 2);
  auto connection = Connect(*provider);
  ASSERT_NE(connection, nullptr);
  const size_t before = server_.Requests().size();
  {
    std::unique_ptr<WmiEnumerator> processes;
    ASSERT_EQ(connection->CreateInstanceEnum("Win32_Process", 0x30, processes), kSOk);
    WmiObject first;
    ASSERT_EQ(processes->Next(first), kSOk);
    EXPECT_EQ(*first.Get("Name"), WmiValue::Text("System Idle Process"));
  }
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), before + 2);
  EXPECT_TRUE(requests.back().action.ends_with("/Release"));
  EXPECT_NE(requests.back().body.find("uuid:CONTEXT-"), std::string::npos);

  // The same namespace again: no second check, the same connection.
  auto again = Connect(*provider);
  EXPECT_EQ(server_.Requests().size(), before + 2);
  EXPECT_EQ(server_.Connections(), 1);
  ExpectCleanRequests();
}

TEST_F(WinrmProviderTest, MethodsInvokeWithTheirSelectorsAndParameters) {
  StartServer();
  auto provider = Provider(Target());
  auto cimv2 = Connect(*provider);
  auto registry = Connect(*provider, "\\\\winpc\\root\\default");
  ASSERT_NE(cimv2, nullptr);
  ASSERT_NE(registry, nullptr);
  const WmiSchema& schema = WmiSchema::Standard();

  struct Case {
    WmiConnection* connection;
    const char* path;
    const char* method;
    std::vector<std::pair<const char*, WmiValue>> in;
    const char* expectedInput;     // the body's INPUT element, as sent
    const char* expectedSelector;  // "" for a static method
    const char* expectedOut;       // the out text
  };
  const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  const Case cases[] = {
      {registry.get(), "StdRegProv", "EnumKey",
       {{"hDefKey", WmiValue::Unsigned(2147483650u)}, {"sSubKeyName", WmiValue::Text(uninstall)}},
       "<p:hDefKey>2147483650</p:hDefKey><p:sSubKeyName>SOFTWARE\\Microsoft", "",
       "instance of __PARAMETERS {\n\tsNames = {\"7-Zip\", \"{90160000-008C-0000-1000-0000000FF1CE}\", "
       "\"Mozilla Firefox 123.0 (x64 de)\"};\n\tReturnValue = 0;\n};"},
      {registry.get(), "StdRegProv", "EnumValues",
       {{"sSubKeyName", WmiValue::Text(uninstall + "\\7-Zip")}, {"hDefKey", WmiValue::Unsigned(2147483650u)}},
       "<p:hDefKey>2147483650</p:hDefKey><p:sSubKeyName>", "", "Types = {1, 4};"},
      {registry.get(), "StdRegProv", "GetStringValue",
       {{"hDefKey", WmiValue::Unsigned(2147483650u)},
        {"sSubKeyName", WmiValue::Text(uninstall + "\\7-Zip")},
        {"sValueName", WmiValue::Text("DisplayName")}},
       "<p:sValueName>DisplayName</p:sValueName>", "", "sValue = \"7-Zip 23.01 (x64)\";"},
      {cimv2.get(), "Win32_Service.Name=\"Spooler\"", "StopService", {}, "<p:StopService_INPUT", "Spooler",
       "ReturnValue = 0;"},
      {cimv2.get(), "Win32_Service.Name=\"Spooler\"", "StartService", {}, "<p:StartService_INPUT", "Spooler",
       "ReturnValue = 0;"},
      {cimv2.get(), "Win32_Service.Name=\"Old & <odd>\"", "Delete", {}, "<p:Delete_INPUT",
       "Old &amp; &lt;odd&gt;", "ReturnValue = 0;"},
      {cimv2.get(), "Win32_BaseService", "Create",
       {{"Name", WmiValue::Text("QvAgent")}, {"DisplayName", WmiValue::Text("Qv Agent")},
        {"PathName", WmiValue::Text("C:\\qv\\agent.exe")}, {"ServiceType", WmiValue::Unsigned(16)},
        {"ErrorControl", WmiValue::Unsigned(1)}, {"StartMode", WmiValue::Text("Automatic")},
        {"DesktopInteract", WmiValue::Boolean(false)}},
       "<p:Name>QvAgent</p:Name><p:DisplayName>Qv Agent</p:DisplayName><p:PathName>C:\\qv\\agent.exe</p:PathName>"
       "<p:ServiceType>16</p:ServiceType><p:ErrorControl>1</p:ErrorControl><p:StartMode>Automatic</p:StartMode>"
       "<p:DesktopInteract>false</p:DesktopInteract>",
       "", "ReturnValue = 0;"},
      {cimv2.get(), "Win32_Process", "Create", {{"CommandLine", WmiValue::Text("notepad.exe")}},
       "<p:CommandLine>notepad.exe</p:CommandLine>", "", "ProcessId = 4242;"},
      {cimv2.get(), "Win32_Process.Handle=\"4242\"", "Terminate", {{"Reason", WmiValue::Unsigned(0)}},
       "<p:Reason>0</p:Reason>", "4242", "ReturnValue = 0;"},
      {cimv2.get(), "Win32_Process.Handle=\"4242\"", "SetPriority", {{"Priority", WmiValue::Signed(64)}},
       "<p:Priority>64</p:Priority>", "4242", "ReturnValue = 0;"},
      {cimv2.get(), "Win32_OperatingSystem=@", "Win32Shutdown",
       {{"Flags", WmiValue::Signed(1)}, {"Reserved", WmiValue::Signed(0)}},
       "<p:Flags>1</p:Flags><p:Reserved>0</p:Reserved>", "", "ReturnValue = 0;"},
  };
  for (const Case& c : cases) {
    Result<WmiObjectPath> path = ParseWmiObjectPath(c.path);
    ASSERT_TRUE(path);
    const WmiMethodDefinition* method = schema.Find(path->className)->FindMethod(c.method);
    ASSERT_NE(method, nullptr) << c.method;
    WmiObject in = method->SpawnInParameters();
    for (const auto& [name, value] : c.in) ASSERT_EQ(in.Put(name, value), kSOk) << name;
    WmiObject out;
    ASSERT_EQ(c.connection->ExecMethod(c.path, c.method, method->HasInSignature() ? &in : nullptr, out), kSOk)
        << c.method << ": " << c.connection->FailureDetail();
    EXPECT_NE(RenderWmiObjectText(out).find(c.expectedOut), std::string::npos) << RenderWmiObjectText(out);
    const WinrmTestServer::Request request = server_.Requests().back();
    EXPECT_EQ(request.action, request.resourceUri + "/" + c.method);
    EXPECT_NE(request.body.find(c.expectedInput), std::string::npos) << c.method << "\n" << request.body;
    if (*c.expectedSelector == '\0') {
      EXPECT_TRUE(request.selectors.empty()) << c.method;
    } else {
      ASSERT_EQ(request.selectors.size(), 1u) << c.method;
      EXPECT_NE(request.body.find(c.expectedSelector), std::string::npos) << request.body;
    }
  }
  // A method the schema lacks, parameters of the wrong kind: refused before sending.
  const size_t sent = server_.Requests().size();
  WmiObject out;
  EXPECT_EQ(cimv2->ExecMethod("Win32_Service.Name=\"x\"", "Explode", nullptr, out), kWbemEInvalidMethod);
  WmiObject stray{std::string(kWmiParametersClass)};
  stray.Add({"Bogus", CimType::kString, false, WmiValue::Text("x")});
  EXPECT_EQ(cimv2->ExecMethod("Win32_Process", "Create", &stray, out), kWbemEInvalidMethodParameters);
  EXPECT_EQ(server_.Requests().size(), sent);
  // A method the machine refuses: the fault's code.
  EXPECT_EQ(cimv2->ExecMethod("Win32_Service.Name=\"x\"", "PauseService", nullptr, out),
            static_cast<HResult>(0x80338016u));
  EXPECT_NE(cimv2->FailureDetail().find("not supported"), std::string::npos) << cimv2->FailureDetail();
  ExpectCleanRequests();
}

TEST_F(WinrmProviderTest, GetAnswersTheInstanceOfAPath) {
  StartServer();
  auto provider = Provider(Target());
  auto connection = Connect(*provider);
  auto* winrm = dynamic_cast<WinrmConnection*>(connection.get());
  ASSERT_NE(winrm, nullptr);
  WmiObject instance;
  ASSERT_EQ(winrm->GetInstance("Win32_Service.Name=\"Spooler\"", instance), kSOk) << winrm->FailureDetail();
  EXPECT_EQ(*instance.Get("DisplayName"), WmiValue::Text("Print Spooler"));
  EXPECT_EQ(server_.Requests().back().selectors,
            (std::vector<std::pair<std::string, std::string>>{{"Name", "Spooler"}}));
  EXPECT_EQ(winrm->GetInstance("Win32_Service.Name=\"Nothing\"", instance), kWbemENotFound);
}

TEST_F(WinrmProviderTest, FaultsAnswerTheirCodes) {
  StartServer();
  auto provider = Provider(Target());
  auto connection = Connect(*provider);
  std::unique_ptr<WmiEnumerator> enumerator;
  EXPECT_EQ(connection->CreateInstanceEnum("Win32_Nothing", 0, enumerator), kWbemEInvalidClass);
  EXPECT_NE(connection->FailureDetail().find("Invalid class"), std::string::npos) << connection->FailureDetail();
  EXPECT_EQ(connection->ExecQuery("SQL", "SELECT * FROM Win32_Service", 0, enumerator), kWbemEInvalidQueryType);
  // A class the schema declares but the machine has none of: empty.
  ASSERT_EQ(connection->CreateInstanceEnum("Win32_Battery", 0, enumerator), kSOk);
  EXPECT_TRUE(Texts(*enumerator).empty());

  Connect(*provider, "\\\\winpc\\root\\nothing", kPassword, kWbemEInvalidNamespace);

  server_.FaultAction("Pull", "fault_access_denied.xml");
  ASSERT_EQ(connection->CreateInstanceEnum("Win32_Service", 0, enumerator), kSOk);
  HResult end = kSOk;
  EXPECT_EQ(Texts(*enumerator, &end).size(), 2u);  // the first page came, the Pull failed
  EXPECT_EQ(end, kEAccessDenied);
  EXPECT_NE(enumerator->FailureDetail().find("Access is denied"), std::string::npos);
}

TEST_F(WinrmProviderTest, LoginsAreCheckedAndALostLoginIsRenewedOnce) {
  StartServer();
  {
    auto provider = Provider(Target());
    Connect(*provider, "\\\\winpc\\root\\cimv2", "wrong", kEAccessDenied);
    // No credentials: nothing is sent.
    const size_t sent = server_.Requests().size();
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    EXPECT_EQ(provider->ConnectServer("\\\\winpc\\root\\cimv2", std::nullopt, std::nullopt, 0, connection, detail),
              kEAccessDenied);
    EXPECT_EQ(server_.Requests().size(), sent);
  }
  // The third authenticated request loses its login: one new handshake.
  server_.RequireReauthenticationAt(3);
  auto provider = Provider(Target());
  auto connection = Connect(*provider);
  ASSERT_NE(connection, nullptr);
  const int before = server_.Handshakes();
  std::unique_ptr<WmiEnumerator> enumerator;
  ASSERT_EQ(connection->CreateInstanceEnum("Win32_Process", 0, enumerator), kSOk) << connection->FailureDetail();
  EXPECT_EQ(Texts(*enumerator).size(), 6u);
  EXPECT_EQ(server_.Handshakes(), before + 1);
  ExpectCleanRequests();
}

TEST_F(WinrmProviderTest, EveryFormOfTheUserNameLogsIn) {
  StartServer();
  for (const char* user : {"auditor", "WINPC\\auditor", ".\\auditor", "winpc\\AUDITOR"}) {
    auto provider = Provider(Target());
    std::unique_ptr<WmiConnection> connection;
    std::string detail;
    EXPECT_EQ(provider->ConnectServer("\\\\winpc\\root\\cimv2", std::string(user), std::string(kPassword), 0,
                                      connection, detail),
              kSOk)
        << user << ": " << detail;
  }
  auto provider = Provider(Target());
  std::unique_ptr<WmiConnection> connection;
  std::string detail;
  EXPECT_EQ(provider->ConnectServer("\\\\winpc\\root\\cimv2", std::string("OTHER\\auditor"), std::string(kPassword), 0,
                                    connection, detail),
            kEAccessDenied);
  EXPECT_EQ(detail.find(kPassword), std::string::npos);
  ExpectCleanRequests();
}

TEST_F(WinrmProviderTest, AReplyThatIsNotSealedOrSignedRightIsRefused) {
  StartServer();
  auto provider = Provider(Target());
  auto connection = Connect(*provider);
  ASSERT_NE(connection, nullptr);
  const std::pair<WinrmTestServer::ReplyDamage, const char*> cases[] = {
      {WinrmTestServer::ReplyDamage::kBadSignature, "signature does not match"},
      {WinrmTestServer::ReplyDamage::kUnsealed, "without sealing"},
  };
  for (const auto& [damage, reason] : cases) {
    server_.DamageReplies(damage);
    std::unique_ptr<WmiEnumerator> enumerator;
    EXPECT_EQ(connection->CreateInstanceEnum("Win32_Service", 0, enumerator), kWbemEFailed);
    EXPECT_NE(connection->FailureDetail().find(reason), std::string::npos) << connection->FailureDetail();
  }
  // The login that lost step is renewed: sound replies read again.
  server_.DamageReplies(WinrmTestServer::ReplyDamage::kNone);
  const int handshakes = server_.Handshakes();
  std::unique_ptr<WmiEnumerator> enumerator;
  ASSERT_EQ(connection->CreateInstanceEnum("Win32_Service", 0, enumerator), kSOk) << connection->FailureDetail();
  EXPECT_EQ(Texts(*enumerator).size(), 5u);
  EXPECT_EQ(server_.Handshakes(), handshakes + 1);
}

TEST_F(WinrmProviderTest, AReplyOverTheLimitIsAFailure) {
  StartServer();
  WinrmTarget target = Target();
  target.maxReplyBytes = 2500;
  auto provider = Provider(target, 1000);
  auto connection = Connect(*provider);
  ASSERT_NE(connection, nullptr);
  std::unique_ptr<WmiEnumerator> enumerator;
  EXPECT_EQ(connection->CreateInstanceEnum("Win32_Process", 0, enumerator), kWbemEFailed);
  EXPECT_NE(connection->FailureDetail().find("larger than 2500 bytes"), std::string::npos)
      << connection->FailureDetail();
}

TEST_F(WinrmProviderTest, AHostThatStopsAnsweringOrIsClosedIsUnreachable) {
  StartServer();
  server_.StallAction("Pull");
  auto provider = Provider(Target());
  auto connection = Connect(*provider);
  ASSERT_NE(connection, nullptr);
  std::unique_ptr<WmiEnumerator> enumerator;
  ASSERT_EQ(connection->CreateInstanceEnum("Win32_Service", 0, enumerator), kSOk);
  HResult end = kSOk;
  Texts(*enumerator, &end);
  EXPECT_EQ(end, kRpcEServerUnavailable);
  EXPECT_NE(enumerator->FailureDetail().find("cannot be reached"), std::string::npos) << enumerator->FailureDetail();
  enumerator.reset();
  server_.Stop();

  WinrmTarget closed = Target();
  closed.port = test::UnusedLoopbackTcpPort();
  auto unreachable = Provider(closed);
  Connect(*unreachable, "\\\\winpc\\root\\cimv2", kPassword, kRpcEServerUnavailable);
}

TEST_F(WinrmProviderTest, TheTraceFolderHoldsThePlainEnvelopesAndNoPassword) {
  StartServer();
  test::TempFolder trace;
  WinrmTarget target = Target();
  target.traceFolder = trace.Path().string();
  auto provider = Provider(target);
  auto connection = Connect(*provider);
  std::unique_ptr<WmiEnumerator> enumerator;
  ASSERT_EQ(connection->CreateInstanceEnum("Win32_OperatingSystem", 0, enumerator), kSOk);
  Texts(*enumerator);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(trace.Path())) {
    const std::string text = test::ReadFile(entry.path());
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_EQ(text.find("Authorization"), std::string::npos);
    EXPECT_TRUE(text.starts_with("<s:Envelope")) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 2 * 3);  // the check, its Release, the query: each a request and a reply
}

// The docs promise that a trace never carries a password: a service made
// with a StartPassword is traced with "***" in its place, and nothing of the
// password (nor the login's) is in any trace file.
TEST_F(WinrmProviderTest, ATraceOfAnEnvelopeCarryingAStartPasswordHoldsNoPassword) {
  StartServer();
  test::TempFolder trace;
  WinrmTarget target = Target();
  target.traceFolder = trace.Path().string();
  auto provider = Provider(target);
  auto cimv2 = Connect(*provider);
  ASSERT_NE(cimv2, nullptr);
  constexpr const char* kStartPassword = "St4rt&Secret<x>";
  const WmiMethodDefinition* create = WmiSchema::Standard().Find("Win32_BaseService")->FindMethod("Create");
  ASSERT_NE(create, nullptr);
  WmiObject in = create->SpawnInParameters();
  ASSERT_EQ(in.Put("Name", WmiValue::Text("QvAgent")), kSOk);
  ASSERT_EQ(in.Put("StartName", WmiValue::Text(".\\svc")), kSOk);
  ASSERT_EQ(in.Put("StartPassword", WmiValue::Text(kStartPassword)), kSOk);
  WmiObject out;
  ASSERT_EQ(cimv2->ExecMethod("Win32_BaseService", "Create", &in, out), kSOk) << cimv2->FailureDetail();
  ASSERT_NE(server_.Requests().back().body.find("<p:StartPassword>St4rt&amp;Secret&lt;x&gt;</p:StartPassword>"),
            std::string::npos)
      << "the host got the password";
  bool redacted = false;
  for (const auto& entry : std::filesystem::directory_iterator(trace.Path())) {
    const std::string text = test::ReadFile(entry.path());
    for (const char* secret : {"St4rt", "Secret&lt;", kPassword}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << entry.path() << ":\n" << text;
    }
    redacted = redacted || text.find("<p:StartPassword>***</p:StartPassword>") != std::string::npos;
    EXPECT_NE(text.find("<s:Envelope"), std::string::npos) << entry.path();
  }
  EXPECT_TRUE(redacted) << "the request is traced, the password replaced";
}

// A group member's link at the name of the first trace file: the trace
// replaces the link and never cuts or writes the file it points to.
TEST_F(WinrmProviderTest, ALinkAtATraceFileNameIsReplacedNeverWrittenThrough) {
  StartServer();
  test::TempFolder trace;
  test::TempFolder outside;
  const std::filesystem::path target = outside.Path() / "root-only.conf";
  test::WriteFile(target, "root's settings");
  const std::filesystem::path link = trace.Path() / "1-request.xml";
  std::filesystem::create_symlink(target, link);
  ASSERT_EQ(::lchown(link.c_str(), 65534, static_cast<gid_t>(-1)), 0);
  WinrmTarget traced = Target();
  traced.traceFolder = trace.Path().string();
  auto provider = Provider(traced);
  ASSERT_NE(Connect(*provider), nullptr);
  EXPECT_EQ(test::ReadFile(target), "root's settings");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_NE(test::ReadFile(link).find("<s:Envelope"), std::string::npos);
}

class WinrmTlsTest : public WinrmProviderTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(test::MakeThrowAwayCertificate(certs_.Path(), &error, "winpc")) << error;
    ASSERT_TRUE(test::MakeThrowAwayCertificate(otherCerts_.Path(), &error, "winpc")) << error;
  }

  WinrmTarget TlsTarget() {
    WinrmTarget target = Target(WinrmTransportKind::kHttps);
    target.caFile = (certs_.Path() / "cert.pem").string();
    return target;
  }

  HResult Query(WinrmTarget target, std::string* detail = nullptr) {
    auto provider = Provider(std::move(target));
    std::unique_ptr<WmiConnection> connection;
    std::string ignored;
    const HResult hr = provider->ConnectServer("\\\\winpc\\root\\cimv2", std::string(kUser), std::string(kPassword),
                                               0, connection, detail != nullptr ? *detail : ignored);
    if (hr != kSOk) return hr;
    std::unique_ptr<WmiEnumerator> enumerator;
    const HResult opened = connection->CreateInstanceEnum("Win32_Service", 0, enumerator);
    if (opened != kSOk) return opened;
    return Texts(*enumerator).size() == 5 ? kSOk : kEFail;
  }

  test::TempFolder certs_;
  test::TempFolder otherCerts_;
};

TEST_F(WinrmTlsTest, BasicTravelsOnlyWhereAllowedAndOnlyOverTls) {
  StartServer({WinrmTestServer::Tier::kTls, kUser, kPassword, true, certs_.Path()});
  WinrmTarget allowed = TlsTarget();
  allowed.basicAllowed = true;
  EXPECT_EQ(Query(allowed), kSOk);
  std::string detail;
  EXPECT_EQ(Query(TlsTarget(), &detail), kEAccessDenied);
  EXPECT_NE(detail.find("Basic"), std::string::npos) << detail;
  for (const WinrmTestServer::Request& request : server_.Requests()) EXPECT_FALSE(request.sealed);
  ExpectCleanRequests();
}

TEST_F(WinrmTlsTest, NtlmOverTlsNeedsNoSealing) {
  StartServer({WinrmTestServer::Tier::kTls, kUser, kPassword, false, certs_.Path()});
  EXPECT_EQ(Query(TlsTarget()), kSOk);
  EXPECT_EQ(server_.Handshakes(), 1);
  // A refused NTLM login over TLS names channel binding, which a hardened
  // service demands.
  auto provider = Provider(TlsTarget());
  std::unique_ptr<WmiConnection> connection;
  std::string detail;
  EXPECT_EQ(provider->ConnectServer("\\\\winpc\\root\\cimv2", std::string(kUser), std::string("wrong"), 0, connection,
                                    detail),
            kEAccessDenied);
  EXPECT_NE(detail.find("channel binding"), std::string::npos) << detail;
  ExpectCleanRequests();
}

TEST_F(WinrmTlsTest, TheCertificateAndThePinAreChecked) {
  StartServer({WinrmTestServer::Tier::kTls, kUser, kPassword, true, certs_.Path()});
  WinrmTarget target = TlsTarget();
  target.basicAllowed = true;

  WinrmTarget wrongCa = target;
  wrongCa.caFile = (otherCerts_.Path() / "cert.pem").string();
  std::string detail;
  EXPECT_EQ(Query(wrongCa, &detail), kWinHttpSecureFailure);
  EXPECT_NE(detail.find("secure channel"), std::string::npos) << detail;

  WinrmTarget wrongName = target;
  wrongName.host = "winpc";
  wrongName.address = "127.0.0.1";
  WinrmProviderOptions options;
  options.hosts["otherpc"] = wrongName;
  options.hosts["otherpc"].host = "otherpc";
  WinrmWmiProvider provider(options);
  std::unique_ptr<WmiConnection> connection;
  EXPECT_EQ(provider.ConnectServer("\\\\otherpc\\root\\cimv2", std::string(kUser), std::string(kPassword), 0,
                                   connection, detail),
            kWinHttpSecureFailure);

  const test::CommandResult publicKey =
      test::RunCommand("/usr/bin/openssl", {"x509", "-pubkey", "-noout", "-in", (certs_.Path() / "cert.pem").string()});
  ASSERT_EQ(publicKey.exitCode, 0);
  const std::filesystem::path pin = certs_.Path() / "pin.pem";
  std::ofstream(pin) << publicKey.out;
  WinrmTarget pinned = target;
  pinned.pinnedKey = pin.string();
  EXPECT_EQ(Query(pinned), kSOk);

  const test::CommandResult otherKey = test::RunCommand(
      "/usr/bin/openssl", {"x509", "-pubkey", "-noout", "-in", (otherCerts_.Path() / "cert.pem").string()});
  const std::filesystem::path wrongPin = otherCerts_.Path() / "pin.pem";
  std::ofstream(wrongPin) << otherKey.out;
  WinrmTarget badPin = target;
  badPin.pinnedKey = wrongPin.string();
  EXPECT_EQ(Query(badPin), kWinHttpSecureFailure);
}

TEST_F(WinrmTlsTest, AutoTakesHttpsWhenItsPortAnswersAndNeverFallsBack) {
  WinrmTestServer sealed;
  ASSERT_TRUE(sealed.Start({}));
  StartServer({WinrmTestServer::Tier::kTls, kUser, kPassword, false, certs_.Path()});
  WinrmTarget automatic = TlsTarget();
  automatic.transport = WinrmTransportKind::kAuto;
  automatic.port = 0;
  automatic.httpsPort = server_.Port();
  automatic.httpPort = sealed.Port();
  EXPECT_EQ(Query(automatic), kSOk);
  EXPECT_EQ(server_.Handshakes(), 1);
  EXPECT_EQ(sealed.Handshakes(), 0);

  // A certificate refused over HTTPS stays a failure.
  WinrmTarget refused = automatic;
  refused.caFile = (otherCerts_.Path() / "cert.pem").string();
  EXPECT_EQ(Query(refused), kWinHttpSecureFailure);
  EXPECT_TRUE(sealed.Requests().empty());

  // No HTTPS listener: sealed HTTP.
  WinrmTarget httpOnly = automatic;
  httpOnly.httpsPort = test::UnusedLoopbackTcpPort();
  EXPECT_EQ(Query(httpOnly), kSOk);
  EXPECT_EQ(sealed.Handshakes(), 1);
}

TEST_F(WinrmTlsTest, IdentifyNeedsNoLogin) {
  StartServer({WinrmTestServer::Tier::kTls, kUser, kPassword, false, certs_.Path()});
  WinrmIdentity identity;
  std::string detail;
  ASSERT_EQ(WinrmTransport::Identify(TlsTarget(), identity, detail), kSOk) << detail;
  EXPECT_EQ(identity.productVendor, "Microsoft Corporation");
  EXPECT_EQ(identity.productVersion, "OS: 0.0.0 SP: 0.0 Stack: 3.0");
}

}  // namespace
}  // namespace qv
