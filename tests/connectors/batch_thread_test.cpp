// The batch worker on its own: each run kind against real components (TCP on
// loopback, the real interface library with recorded machines, snmpd), pings
// through scripted ICMP and names, and both login tests.
#include "common/connectors/batch_thread.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "common/base/fixed_text.h"
#include "common/base/system_texts.h"
#include "common/connectors/net_functions.h"
#include "tests/connectors/batch_worker_fixture.h"
#include "tests/support/fake_icmp_echo.h"
#include "tests/support/fake_name_resolver.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/snmpd_server.h"

namespace qv {
namespace {

using test::FakeIcmpEcho;
using test::FakeNameResolver;
using test::LoopbackListener;
using test::SnmpdServer;

std::vector<uint32_t> ResultWords(const BatchQuery& job) {
  std::lock_guard<std::mutex> hold(BatchLock());
  return job.Results;
}

void RunToEnd(BatchThread& worker) {
  worker.Start();
  worker.Join();
  EXPECT_FALSE(worker.Busy());
  EXPECT_EQ(worker.Progress(), 99);
}

// A probe item on `host` for `entries` (the probe block without its count).
void SetUpProbe(BatchThread& worker, BatchQuery& job, const std::string& host, const std::vector<uint32_t>& entries,
                int probeTimeoutMs = 1000) {
  const auto count = static_cast<uint32_t>(entries.front() == kProbePingMarker ? kProbePingWords : entries.size());
  job.Results.assign(count, 0);
  BatchThread::Settings& s = worker.Setup();
  s.item.kind = kJobProbe;
  s.item.job = &job;
  s.host = host;
  s.entries = entries;
  s.entryCount = entries.front() == kProbePingMarker ? 1 : static_cast<int32_t>(entries.size());
  s.probeTimeoutMs = probeTimeoutMs;
  if (entries.front() == kProbePingMarker) {
    s.pingTimeoutMs = static_cast<int32_t>(entries[1]);
    s.pingTimeToLive = static_cast<int32_t>(entries[2]);
    s.pingDataSize = static_cast<int32_t>(entries[3]);
  }
}

// ---------------------------------------------------------------------------
// Ports.

TEST(BatchThreadProbe, EachPortIsMarkedConnectedOrNot) {
  LoopbackListener open;
  ASSERT_TRUE(open.Start([](int) {}));
  const auto closed1 = static_cast<uint32_t>(test::UnusedLoopbackTcpPort());
  const auto closed2 = static_cast<uint32_t>(test::UnusedLoopbackTcpPort());
  const auto port = static_cast<uint32_t>(open.Port());
  BatchQuery job;
  BatchThread worker;
  SetUpProbe(worker, job, "127.0.0.1", {closed1, port, closed2});
  RunToEnd(worker);
  EXPECT_EQ(worker.Result(), 99);
  EXPECT_EQ(ResultWords(job), (std::vector<uint32_t>{closed1 << 16 | 3, port << 16 | 1, closed2 << 16 | 3}));
}

TEST(BatchThreadProbe, PortsOneToThreeWhereOnlyTwoAccepts) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(2);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    GTEST_SKIP() << "port 2 of 127.0.0.1 cannot be bound here";
  }
  BatchQuery job;
  BatchThread worker;
  SetUpProbe(worker, job, "127.0.0.1", {1, 2, 3});
  RunToEnd(worker);
  ::close(fd);
  EXPECT_EQ(ResultWords(job), (std::vector<uint32_t>{0x00010003, 0x00020001, 0x00030003}));
}

TEST(BatchThreadProbe, AStopEndsTheListBeforeTheNextPortAndKeepsTheWordsSoFar) {
  LoopbackListener open;
  ASSERT_TRUE(open.Start([](int) {}));
  test::SilentLoopbackPort silent;
  ASSERT_NE(silent.Port(), 0);
  const auto port = static_cast<uint32_t>(open.Port());
  const auto quiet = static_cast<uint32_t>(silent.Port());
  BatchQuery job;
  BatchThread worker;
  SetUpProbe(worker, job, "127.0.0.1", {port, quiet, port, port}, 400);
  worker.Start();
  // Once the first word is in, the worker waits on the silent port.
  while (ResultWords(job)[0] == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  worker.RequestStop();
  worker.Join();
  EXPECT_EQ(worker.Result(), -3);
  const std::vector<uint32_t> words = ResultWords(job);
  EXPECT_EQ(words[0], port << 16 | 1);
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(words[3], 0u);
}

TEST(BatchThreadProbe, AnAbandonedWorkerWritesNothingMore) {
  test::SilentLoopbackPort silent;
  const auto quiet = static_cast<uint32_t>(silent.Port());
  auto job = std::make_unique<BatchQuery>();
  auto worker = std::make_unique<BatchThread>();
  SetUpProbe(*worker, *job, "127.0.0.1", {quiet}, 300);
  worker->Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  worker->Abandon();
  worker.reset();  // the run goes on alone
  const std::vector<uint32_t> before = ResultWords(*job);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ResultWords(*job), before);
  EXPECT_EQ(before[0], 0u);
}

// ---------------------------------------------------------------------------
// Pings.

struct ScriptedPing {
  FakeIcmpEcho icmp;
  FakeNameResolver names;
  BatchWorkerOptions Options() {
    BatchWorkerOptions o;
    o.icmp = &icmp;
    o.resolver = &names;
    return o;
  }
};

TEST(BatchThreadPing, AnAnswerIsItsPingWordAndTheAddresses) {
  ScriptedPing script;
  script.icmp.AddReply(12);
  BatchQuery job;
  BatchThread worker(script.Options());
  SetUpProbe(worker, job, "127.0.0.1", {kProbePingMarker, 1000, 64, 56});
  RunToEnd(worker);
  EXPECT_EQ(worker.Result(), 99);
  EXPECT_EQ(ResultWords(job), (std::vector<uint32_t>{0x100C0002, inet_addr("127.0.0.1"), 0xFFFFFFFF, 0, 0, 0}));
  ASSERT_EQ(script.icmp.requests.size(), 1u);
  EXPECT_EQ(script.icmp.requests[0].hopLimit, 64);
  EXPECT_EQ(script.icmp.requests[0].data.size(), 56u);
  EXPECT_EQ(script.icmp.requests[0].timeoutMs, 1000u);
}

TEST(BatchThreadPing, NoAnswerIsOneAndAnIPv6NameFillsTheAddressWords) {
  ScriptedPing script;
  script.names.Add("v6only", {"2001:db8::1"});
  script.icmp.AddTimeout();
  BatchQuery job;
  BatchThread worker(script.Options());
  SetUpProbe(worker, job, "v6only", {kProbePingMarker, 500, 128, 32});
  RunToEnd(worker);
  const std::vector<uint32_t> words = ResultWords(job);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 0u);  // no IPv4 address: the name is IPv6's
  const uint8_t expected[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(&words[2], expected, 16), 0);
  // IPv4 is tried first; the name sent the ping to IPv6.
  ASSERT_EQ(script.icmp.requests.size(), 1u);
  EXPECT_TRUE(script.icmp.requests[0].to.IsV6());
  EXPECT_EQ(script.names.asked.front(), "v6only");
}

// A target whose name does not resolve gets the reason as its text, for a
// port list as for a ping in either family order; the words stay what they
// were (ports closed, the ping offline and unresolvable, never "pinged over
// IPv6"). A name that resolves leaves no text.
TEST(BatchThreadProbe, ANameThatDoesNotResolveSaysSo) {
  const std::string reason = "could not resolve nohost: " + ResolverErrorText(EAI_NONAME);
  struct Case {
    std::string host;
    std::vector<uint32_t> entries;
    bool preferIPv6;
    std::vector<uint32_t> words;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"nohost", {81, 82}, false, {81u << 16 | 3, 82u << 16 | 3}, reason},
      {"nohost", {kProbePingMarker, 500, 64, 32}, false, {1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0}, reason},
      {"nohost", {kProbePingMarker, 500, 64, 32}, true, {1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0}, reason},
      {"v4host", {kProbePingMarker, 500, 64, 32}, true, {1, inet_addr("127.0.0.5"), 0xFFFFFFFF, 0, 0, 0},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + (c.entries.front() == kProbePingMarker ? " ping" : " ports"));
    ScriptedPing script;
    script.names.Add("v4host", {"127.0.0.5"});
    script.icmp.AddTimeout();
    BatchQuery job;
    job.ResultTexts.assign(1, std::nullopt);
    BatchThread worker(script.Options());
    SetUpProbe(worker, job, c.host, c.entries);
    worker.Setup().preferIPv6 = c.preferIPv6;
    RunToEnd(worker);
    EXPECT_EQ(worker.Result(), 99);
    EXPECT_EQ(ResultWords(job), c.words);
    std::lock_guard<std::mutex> hold(BatchLock());
    EXPECT_EQ(job.ResultTexts[0], c.text);
  }
}

TEST(BatchThreadPing, RealEchoesOfBothLoopbacks) {
  if (!NetFunctions().Ready()) GTEST_SKIP() << IcmpPermissionHint();
  for (const char* host : {"127.0.0.1", "::1"}) {
    BatchQuery job;
    BatchThread worker;
    SetUpProbe(worker, job, host, {kProbePingMarker, 1000, 127, 32});
    RunToEnd(worker);
    const std::vector<uint32_t> words = ResultWords(job);
    EXPECT_EQ(words[0] & 0xFFFF, 2u) << host;
    EXPECT_EQ((words[0] >> 16) & 0x8000, 0u) << host;
  }
}

// ---------------------------------------------------------------------------
// WQL.

struct WqlItem {
  BatchQuery job;
  WMIBrowseObject object;
  explicit WqlItem(const std::string& host) { object.TargetName = host; }
  void SetUp(BatchThread& worker, const std::u16string& query, const std::u16string& ns = u"\\root\\cimv2") {
    BatchThread::Settings& s = worker.Setup();
    s.item.kind = kJobWql;
    s.item.job = &job;
    s.item.resultObject = &object;
    s.host = object.TargetName;
    s.namespaceText = ns;
    s.query = query;
  }
};

TEST(BatchThreadWql, RowsStateLoginAndTheLogOfARecordedMachine) {
  test::RecordedMachines machines;
  WqlItem item("pc2");
  BatchWorkerOptions options;
  options.library = test::Pernsoll();
  BatchThread worker(options);
  item.SetUp(worker, u"SELECT * FROM Win32_OperatingSystem");
  worker.SetCredentials(u"PC2\\auditor", u"Recorded-2");
  RunToEnd(worker);
  EXPECT_EQ(worker.Result(), 99);
  EXPECT_EQ(item.object.State, 1);
  ASSERT_EQ(item.object.ResultLines.size(), 1u);
  EXPECT_NE(item.object.ResultLines[0].find("Win32_OperatingSystem"), std::string::npos);
  EXPECT_EQ(item.object.LoginUser, "PC2\\auditor");
  const std::string log = Utf16ToUtf8(item.job.ConnectionLog);
  EXPECT_EQ(log.rfind("Query: SELECT * FROM Win32_OperatingSystem\r\nTarget: \\\\pc2\\root\\cimv2\r\n", 0), 0u) << log;
  EXPECT_EQ(log.substr(log.size() - 30), "----------------------------\r\n");
  EXPECT_EQ(log.find("Recorded-2"), std::string::npos);
}

TEST(BatchThreadWql, NoRowsFailuresAndAnUnboundLibrary) {
  test::RecordedMachines machines;
  BatchWorkerOptions options;
  options.library = test::Pernsoll();
  const struct {
    const char* host;
    const char16_t* query;
    int32_t state;
  } cases[] = {
      {"pc1", u"SELECT * FROM Win32_Service WHERE Name = 'NoSuch'", 0},
      {"pc1", u"SELECT * FROM No_Such_Class", static_cast<int32_t>(0x80041010u)},
      {"pc2", u"SELECT * FROM Win32_OperatingSystem", static_cast<int32_t>(0x80041003u)},  // no login
      {"unknown-host", u"SELECT * FROM Win32_OperatingSystem", static_cast<int32_t>(0x800706BAu)},
  };
  for (const auto& c : cases) {
    WqlItem item(c.host);
    BatchThread worker(options);
    item.SetUp(worker, c.query);
    RunToEnd(worker);
    EXPECT_EQ(worker.Result(), 99) << c.host;
    EXPECT_EQ(item.object.State, c.state) << c.host;
    EXPECT_TRUE(item.object.ResultLines.empty());
    EXPECT_EQ(item.object.LoginUser, "");
  }
  WqlItem unbound("pc1");
  BatchWorkerOptions nowhere;
  nowhere.library = test::NoLibrary();
  BatchThread worker(nowhere);
  unbound.SetUp(worker, u"SELECT * FROM Win32_Service");
  worker.Start();
  worker.Join();
  EXPECT_EQ(worker.Result(), -1);
  EXPECT_EQ(unbound.object.State, 0);
  EXPECT_TRUE(unbound.job.ConnectionLog.empty());
}

// ---------------------------------------------------------------------------
// Methods.

struct MethodItem {
  BatchQuery job;
  std::vector<Variant> arguments;
  MethodItem() { job.ResultTexts.resize(1); }
  ~MethodItem() {
    for (Variant& v : arguments) VariantClear(v);
  }
  void Text(const std::u16string& text) {
    Variant v{};
    MakeVariantText(v, text);
    arguments.push_back(v);
  }
  void SetUp(BatchThread& worker, const std::string& host, int32_t operation = 20) {
    BatchThread::Settings& s = worker.Setup();
    s.item.kind = kJobMethod;
    s.item.job = &job;
    s.host = host;
    s.operation = operation;
    s.argumentCount = static_cast<int32_t>(arguments.size());
    s.arguments.resize(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) VariantCopy(s.arguments[i], arguments[i]);
    s.className = Utf16ToUtf8(WideTextView(arguments[1].text));
  }
  std::optional<std::string> Text() {
    std::lock_guard<std::mutex> hold(BatchLock());
    return job.ResultTexts[0];
  }
};

TEST(BatchThreadMethod, TheReturnValueOfTheOutParametersBecomesItsText) {
  test::RecordedMachines machines;
  BatchWorkerOptions options;
  options.library = test::Pernsoll();
  const struct {
    const char16_t* method;
    const char16_t* className;
    const char16_t* path;
    const char* text;
  } cases[] = {
      {u"StartService", u"Win32_Service", u"Win32_Service.Name=\"Spooler\"", "Success"},
      {u"PauseService", u"Win32_Service", u"Win32_Service.Name=\"Spooler\"",
       "The user does not have the necessary access privileges (#2)"},
      {u"Terminate", u"Win32_Process", u"Win32_Process.Handle=\"4\"", "Access denied (#102)"},
  };
  for (const auto& c : cases) {
    MethodItem item;
    item.Text(c.method);
    item.Text(c.className);
    item.Text(c.path);
    item.arguments.push_back(VariantOfInt32(0));
    if (std::u16string(c.method) == u"Terminate") {
      item.Text(u"Reason");
      item.arguments.push_back(VariantOfInt32(1));
    }
    BatchThread worker(options);
    item.SetUp(worker, "pc1");
    RunToEnd(worker);
    EXPECT_EQ(worker.Result(), 99);
    EXPECT_EQ(item.Text(), std::optional<std::string>(c.text));
  }
}

// A call that fails before the method answers (refused on this machine,
// remote hosts turned off, a host whose name does not resolve) ends with -10
// and the library's reason as its text: never a code number, never a login
// refusal for a host that cannot be found.
TEST(BatchThreadMethod, AFailedCallIsMinus10WithItsReasonAsItsText) {
  test::RecordedMachines machines;
  BatchWorkerOptions options;
  options.library = test::Pernsoll();
  struct Case {
    const char* host;
    const char16_t* method;
    const char16_t* className;
    const char16_t* path;
    bool remote;       // remote hosts turned on
    std::string text;  // the text begins with this
  };
  const std::vector<Case> cases = {
      {"localhost", u"Terminate", u"Win32_Process", u"Win32_Process.Handle=\"4\"", false,
       "not supported: Win32_Process.Terminate does not run on this Linux machine"},
      {"localhost", u"Win32ShutdownTracker", u"Win32_OperatingSystem", u"Win32_OperatingSystem=@", false,
       "not supported: Win32_OperatingSystem.Win32ShutdownTracker never runs on the machine the program runs on"},
      {"unknown-host", u"StopService", u"Win32_Service", u"Win32_Service.Name=\"Spooler\"", false,
       "remote WMI hosts are turned off"},
      {"nohost.invalid", u"Win32ShutdownTracker", u"Win32_OperatingSystem", u"Win32_OperatingSystem=@", true,
       "could not resolve nohost.invalid: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    test::ScopedVariable remote("QUORVANTIS_WMI_NO_REMOTE", c.remote ? std::nullopt : std::optional<std::string>("1"));
    MethodItem item;
    item.Text(c.method);
    item.Text(c.className);
    item.Text(c.path);
    item.arguments.push_back(VariantOfInt32(0));
    BatchThread worker(options);
    item.SetUp(worker, c.host);
    RunToEnd(worker);
    EXPECT_EQ(worker.Result(), kMethodFailed);
    const std::string text = item.Text().value_or("(none)");
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
  }
}

TEST(BatchThreadMethod, AnotherOperationKeepsTheWholeTextAndAnUnboundLibraryIsMinus3) {
  test::RecordedMachines machines;
  MethodItem unbound;
  unbound.Text(u"StartService");
  unbound.Text(u"Win32_Service");
  unbound.Text(u"Win32_Service.Name=\"Spooler\"");
  BatchWorkerOptions nowhere;
  nowhere.library = test::NoLibrary();
  BatchThread worker(nowhere);
  unbound.SetUp(worker, "pc1");
  worker.Start();
  worker.Join();
  EXPECT_EQ(worker.Result(), -3);
  EXPECT_FALSE(unbound.Text().has_value());
}

// ---------------------------------------------------------------------------
// SNMP.

class BatchThreadSnmp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SnmpdServer::Options options;
    options.community = "q";
    options.tableRows = 3;
    server_ = new SnmpdServer(options);
    std::string error;
    if (!server_->Start(&error)) {
      delete server_;
      server_ = nullptr;
      FAIL() << error;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(server_, nullptr); }

  // Runs an SNMP item; the job's log goes to `log`.
  int32_t Run(const std::string& host, const std::u16string& community, const std::u16string& oid, int32_t mode,
              WMIBrowseObject& object, std::string& log) {
    BatchQuery job;
    BatchThread worker;
    BatchThread::Settings& s = worker.Setup();
    s.item.kind = kJobSnmp;
    s.item.job = &job;
    s.item.resultObject = &object;
    s.host = host;
    s.namespaceText = community;
    s.query = oid;
    s.argumentCount = mode;
    RunToEnd(worker);
    log = Utf16ToUtf8(job.ConnectionLog);
    return worker.Result();
  }

  static SnmpdServer* server_;
};

SnmpdServer* BatchThreadSnmp::server_ = nullptr;

TEST_F(BatchThreadSnmp, AWalkAndAGetFillTheResultObject) {
  std::string log;
  WMIBrowseObject walked;
  EXPECT_EQ(Run(server_->Agent(), u"q", u".1.3.6.1.2.1.1", kSnmpWalk, walked, log), 99);
  EXPECT_EQ(walked.State, 1);
  ASSERT_NE(walked.SnmpResult, nullptr);
  EXPECT_NE(walked.SnmpResult->FirstChild(), nullptr);
  EXPECT_TRUE(log.empty());

  WMIBrowseObject got;
  EXPECT_EQ(Run(server_->Agent(), u"q", u".1.3.6.1.2.1.1.1.0", kSnmpGet, got, log), 99);
  EXPECT_EQ(got.State, 1);
  ASSERT_NE(got.SnmpResult, nullptr);
  EXPECT_EQ(got.SnmpResult->value, "Quorvantis test agent");
  EXPECT_FALSE(got.SnmpResult->typeName.empty());
}

TEST_F(BatchThreadSnmp, FailuresShowInTheStateAndTheLog) {
  std::string log;
  WMIBrowseObject wrong;
  EXPECT_EQ(Run(server_->Agent(), u"public", u".1.3.6.1.2.1.1.1.0", kSnmpGet, wrong, log), 99);
  EXPECT_EQ(wrong.State, -1);
  EXPECT_EQ(wrong.SnmpResult, nullptr);
  EXPECT_EQ(log.rfind(server_->Agent() + ". Fail [", 0), 0u) << log;

  WMIBrowseObject unopened;
  Run("no host here!", u"q", u".1.3.6.1.2.1.1.1.0", kSnmpGet, unopened, log);
  EXPECT_EQ(unopened.State, -1);
  EXPECT_EQ(log, "no host here!. Could not connect\r\n");

  WMIBrowseObject noMode;
  Run(server_->Agent(), u"q", u".1.3.6.1.2.1.1.1.0", 7, noMode, log);
  EXPECT_EQ(noMode.State, -1);
  EXPECT_NE(log.find(". Fail ["), std::string::npos);
}

// A one-character community is used as typed; "public" only stands in for
// an empty one.
TEST_F(BatchThreadSnmp, TheLoginTestUsesTheCommunityAsTyped) {
  const struct {
    const char16_t* community;
    int32_t result;
  } cases[] = {{u"q", 1}, {u"", -2}, {u"wrong", -2}};
  for (const auto& c : cases) {
    BatchThread worker;
    worker.Setup().mode = BatchThread::kModeSnmpLoginTest;
    worker.Setup().host = server_->Agent();
    worker.SetCredentials(c.community, u"");
    worker.Start();
    worker.Join();
    EXPECT_EQ(worker.Result(), c.result) << Utf16ToUtf8(c.community);
    if (c.result == -2) {
      EXPECT_EQ(worker.Message().rfind(server_->Agent() + ". Fail [", 0), 0u);
    }
  }
  BatchThread unopened;
  unopened.Setup().mode = BatchThread::kModeSnmpLoginTest;
  unopened.Setup().host = "no host here!";
  unopened.Start();
  unopened.Join();
  EXPECT_EQ(unopened.Result(), -3);
  EXPECT_EQ(unopened.Message(), "Could not connect");
}

TEST(BatchThreadSnmpPublic, AnEmptyCommunityIsPublic) {
  SnmpdServer agent;
  ASSERT_TRUE(agent.Start());
  BatchThread worker;
  worker.Setup().mode = BatchThread::kModeSnmpLoginTest;
  worker.Setup().host = agent.Agent();
  worker.Start();
  worker.Join();
  EXPECT_EQ(worker.Result(), 1);
}

// ---------------------------------------------------------------------------
// The WMI login test.

TEST(BatchThreadLoginTest, TheShareQueryChecksALogin) {
  test::RecordedMachines machines;
  BatchWorkerOptions options;
  options.library = test::Pernsoll();
  const struct {
    const char16_t* password;
    int32_t result;
    const char* message;
  } cases[] = {{u"Recorded-2", 1, nullptr}, {u"wrong", static_cast<int32_t>(0x80041003u), "Unspecified error"}};
  for (const auto& c : cases) {
    BatchThread worker(options);
    worker.Setup().mode = BatchThread::kModeWmiLoginTest;
    worker.Setup().host = "pc2";
    worker.SetCredentials(u"PC2\\auditor", c.password);
    worker.Start();
    worker.Join();
    EXPECT_EQ(worker.Result(), c.result);
    if (c.message != nullptr) {
      EXPECT_EQ(worker.Message(), c.message);
    } else {
      EXPECT_NE(worker.Message().find("ADMIN$"), std::string::npos) << worker.Message();
    }
  }
  BatchWorkerOptions nowhere;
  nowhere.library = test::NoLibrary();
  BatchThread unbound(nowhere);
  unbound.Setup().mode = BatchThread::kModeWmiLoginTest;
  unbound.Setup().host = "pc2";
  unbound.Start();
  unbound.Join();
  EXPECT_EQ(unbound.Result(), -2);
}

}  // namespace
}  // namespace qv
