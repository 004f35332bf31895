// QueryWMI's requests over the in-memory machine: the list accumulating over
// calls, the session's log, failures answered as their HRESULT, the session
// of the last call released, the limits, and several threads at once.
#include "interface_library/requests/wmi_query_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "interface_library/requests/request_record.h"
#include "interface_library/requests/wmi_method_request.h"
#include "interface_library/requests/wmi_session.h"
#include "tests/interface_library/requests/wmi_request_fixture.h"

namespace qv {
namespace {

using test::LogOf;
using test::OnNewThread;
using test::ResultsOf;

const std::string kAlpha = "instance of Win32_Service {\n\tName = \"Alpha\";\n\tState = \"Running\";\n};";
const std::string kBeta = "instance of Win32_Service {\n\tName = \"Beta\";\n\tState = \"Stopped\";\n};";
const std::string kGamma = "instance of Win32_Service {\n\tName = \"Gamma\";\n\tState = \"Running\";\n};";

WMI_Interface QueryRequest(const char16_t* text, bool isQuery = true) {
  WMI_Interface request{};
  request.queryKind = isQuery ? 1 : 0;
  request.queryOrPath = text;
  request.namespacePath = u"\\\\pc1\\root\\cimv2";
  request.operation = 1;
  return request;
}

class WmiQueryRequestTest : public test::WmiRequestTest {};

TEST_F(WmiQueryRequestTest, ObjectsAccumulateNewestCallFirst) {
  OnNewThread([] {
    WMI_Interface request = QueryRequest(u"SELECT * FROM Win32_Service WHERE State = 'Running'");
    ASSERT_EQ(QueryWMIRequest(request), 2);
    EXPECT_EQ(request.result, 2);
    EXPECT_EQ(ResultsOf(request), (std::vector<std::string>{kGamma, kAlpha}));
    request.queryKind = 0;
    request.queryOrPath = u"Win32_Service";
    ASSERT_EQ(QueryWMIRequest(request), 3);
    EXPECT_EQ(ResultsOf(request), (std::vector<std::string>{kGamma, kBeta, kAlpha, kGamma, kAlpha}));
    EXPECT_EQ(LogOf(request), "CoInitializeSecurity has already been called..\n\\\\pc1\\root\\cimv2.\n")
        << "the session's log, whatever the logging byte says";
    EXPECT_NE(request.ownership & kLibraryLog, 0u);
    EXPECT_EQ(ReleaseRequest(&request, true, true), 1);
    EXPECT_EQ(request.results, nullptr);
    EXPECT_EQ(request.session, nullptr);
    EXPECT_EQ(ComInitialisationCount(), 0);
  });
}

TEST_F(WmiQueryRequestTest, FailuresAnswerTheirCodeAndAnEmptyQueryZero) {
  struct Case {
    const char* what;
    const char16_t* ns;
    const char16_t* text;
    bool isQuery;
    bool unreachable;
    int32_t answer;
  };
  const Case cases[] = {
      {"nothing matches", u"\\\\pc1\\root\\cimv2", u"SELECT Name FROM Win32_Service WHERE Name = 'x'", true, false, 0},
      {"a class without instances", u"\\\\pc1\\root\\cimv2", u"Win32_Share", false, false, 0},
      {"unreachable", u"\\\\pc9\\root\\cimv2", u"Win32_Service", false, true, kRpcEServerUnavailable},
      {"no such namespace", u"\\\\pc1\\root\\nothing", u"Win32_Service", false, false, kWbemEInvalidNamespace},
      {"no such class", u"\\\\pc1\\root\\cimv2", u"Win32_Nothing", false, false, kWbemEInvalidClass},
      {"a damaged query", u"\\\\pc1\\root\\cimv2", u"SELECT FROM", true, false, kWbemEInvalidQuery},
      {"no query", u"\\\\pc1\\root\\cimv2", nullptr, true, false, kEInvalidArg},
  };
  OnNewThread([&] {
    WMI_Interface request = QueryRequest(u"Win32_Service", false);
    ASSERT_EQ(QueryWMIRequest(request), 3);
    for (const Case& c : cases) {
      provider_->SetUnreachable(c.unreachable);
      request.namespacePath = c.ns;
      request.queryOrPath = c.text;
      request.queryKind = c.isQuery ? 1 : 0;
      EXPECT_EQ(QueryWMIRequest(request), c.answer) << c.what;
      EXPECT_EQ(request.result, c.answer) << c.what;
      EXPECT_EQ(ResultsOf(request).size(), 3u) << c.what << ": earlier objects stay";
      EXPECT_NE(LogOf(request).find(Utf16ToUtf8(c.ns)), std::string::npos) << c.what;
    }
    ReleaseRequest(&request, true, true);
  });
}

TEST_F(WmiQueryRequestTest, ANewCallReleasesTheLastCallsSession) {
  OnNewThread([this] {
    WMI_Interface request = QueryRequest(u"Win32_Service", false);
    for (int call = 1; call <= 3; ++call) {
      ASSERT_EQ(QueryWMIRequest(request), 3);
      EXPECT_EQ(ComInitialisationCount(), 1) << "call " << call << ": one session's initialisation";
      EXPECT_EQ(provider_.use_count(), 3) << "call " << call << ": one session's locator";
    }
    EXPECT_EQ(ResultsOf(request).size(), 9u);
    ReleaseRequest(&request, true, true);
    EXPECT_EQ(ComInitialisationCount(), 0);
    EXPECT_EQ(provider_.use_count(), 2);
  });
}

TEST_F(WmiQueryRequestTest, CredentialsReachTheConnection) {
  provider_->SetOnlyLogin("CORP\\alice", "s3cret");
  OnNewThread([this] {
    WMI_Interface request = QueryRequest(u"Win32_Service", false);
    request.user = u"CORP\\alice";
    request.password = u"s3cret";
    ASSERT_EQ(QueryWMIRequest(request), 3);
    const auto identity = provider_->Identities().back();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->domain, "CORP");
    EXPECT_EQ(identity->user, "alice");
    request.password = u"wrong";
    EXPECT_EQ(QueryWMIRequest(request), kWbemEAccessDenied);
    request.user = nullptr;
    EXPECT_EQ(QueryWMIRequest(request), kWbemEAccessDenied) << "without a user: the caller's own identity";
    EXPECT_EQ(LogOf(request).find("s3cret"), std::string::npos);
    ReleaseRequest(&request, true, true);
  });
}

TEST_F(WmiQueryRequestTest, ASessionThatCannotStartAnswersMinusOneWithItsLog) {
  OnNewThread([] {
    ASSERT_EQ(CoInitializeEx(ComApartment::kApartmentThreaded), kSOk);
    WMI_Interface request = QueryRequest(u"Win32_Service", false);
    EXPECT_EQ(QueryWMIRequest(request), -1);
    EXPECT_EQ(request.result, -1);
    EXPECT_EQ(LogOf(request).rfind("A previous call to CoInitializeEx specified a different concurrency model", 0), 0u)
        << LogOf(request);
    ReleaseRequest(&request, true, true);
    EXPECT_EQ(ComInitialisationCount(), 1);
    CoUninitialize();
  });
}

TEST_F(WmiQueryRequestTest, RequestsBeyondTheLimitsAreRefused) {
  const std::u16string ns1024 = u"\\\\" + std::u16string(1024 - 13, u'h') + u"\\root\\cimv2";
  const std::u16string ns1025 = u"\\\\h" + ns1024.substr(2);
  const std::u16string long255(255, u'w');
  OnNewThread([&] {
    WMI_Interface request = QueryRequest(u"Win32_Service", false);
    request.namespacePath = ns1024.c_str();
    EXPECT_EQ(QueryWMIRequest(request), 3) << "a namespace of 1,024 characters is taken";
    request.namespacePath = ns1025.c_str();
    EXPECT_EQ(QueryWMIRequest(request), kRequestBeyondLimits);
    EXPECT_EQ(request.result, kRequestBeyondLimits);
    EXPECT_EQ(LogOf(request), "Refused: the namespace path is longer than 1024 characters.\n");
    request.namespacePath = ns1024.c_str();
    request.user = u"alice";
    request.password = long255.c_str();
    EXPECT_EQ(QueryWMIRequest(request), kRequestBeyondLimits);
    EXPECT_EQ(LogOf(request), "Refused: the password has 255 or more characters.\n");
    EXPECT_EQ(ResultsOf(request).size(), 3u);
    ReleaseRequest(&request, true, true);
    EXPECT_EQ(ComInitialisationCount(), 0);
  });
}

TEST_F(WmiQueryRequestTest, ThreadsRunTheirOwnRecordsAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::u16string command = Utf8ToUtf16("job-" + std::to_string(t) + "-" + std::to_string(round));
        Variant values[6] = {};
        MakeVariantText(values[0], u"Create");
        MakeVariantText(values[1], u"Win32_Process");
        MakeVariantText(values[2], u"Win32_Process");
        values[3] = VariantOfInt32(0);
        MakeVariantText(values[4], u"CommandLine");
        MakeVariantText(values[5], command);
        WMI_Interface method{};
        method.accessText = kAccessText;
        method.apartmentThreaded = static_cast<uint8_t>(t % 2);
        method.operation = 20;
        method.namespacePath = u"\\\\pc1\\root\\cimv2";
        method.values = values;
        method.valueCount = 6;
        WMI_Interface query = QueryRequest(u"SELECT Name FROM Win32_Service WHERE State = 'Running'");
        query.apartmentThreaded = method.apartmentThreaded;
        const bool ok = LaunchWMIControlRequest(method) == 1 && method.result == 0 &&
                        test::OutOf(method).find("ReturnValue = 0") != std::string::npos &&
                        QueryWMIRequest(query) == 2 && ResultsOf(query).size() == 2;
        if (!ok) ++failures;
        ReleaseRequest(&method, true, true);
        ReleaseRequest(&query, true, true);
        if (ComInitialisationCount() != 0) ++failures;
        for (Variant& value : values) VariantClear(value);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  const auto calls = provider_->Calls();
  ASSERT_EQ(calls.size(), static_cast<size_t>(kThreads * kRounds));
  std::vector<std::string> commands;
  for (const auto& call : calls) commands.push_back(call.inParameters->Get("CommandLine")->AsText());
  std::sort(commands.begin(), commands.end());
  EXPECT_EQ(std::unique(commands.begin(), commands.end()), commands.end()) << "each call carried its own values";
}

}  // namespace
}  // namespace qv
