// WmiSession and WmiNamespaceConnection over the in-memory machine: their
// notes, the COM and security steps, identities, queries and the release.
#include "interface_library/requests/wmi_session.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "interface_library/requests/request_record.h"
#include "interface_library/requests/wmi_log.h"
#include "tests/interface_library/requests/wmi_request_fixture.h"

namespace qv {
namespace {

using test::OnNewThread;

class WmiSessionTest : public test::WmiRequestTest {};

TEST(WmiLogTest, NotesCodesAndErrorTexts) {
  struct Case {
    int32_t hr;
    const char* line;
  };
  const Case cases[] = {
      {0, "The call succeeded..\n"},
      {static_cast<int32_t>(0x80041003u),
       "The current or specified user name and password were not valid or authorized to make the connection..\n"},
      {static_cast<int32_t>(0x80010106u),
       "A previous call to CoInitializeEx specified a different concurrency model for the calling thread, or the "
       "thread that called CoInitializeEx currently belongs to the neutral threaded apartment..\n"},
      {static_cast<int32_t>(0x80041002u), "Not found (-2147217406).\n"},
      {static_cast<int32_t>(0x80041234u), "Failure: Could not get error description (-2147216844).\n"},
  };
  for (const Case& c : cases) {
    WmiLog log;
    log.NoteError(c.hr);
    EXPECT_EQ(log.Text(), c.line);
  }
  WmiLog log;
  log.Note("XP+");
  log.NoteCode("Error: Get WMI object failed", -2147217402);
  EXPECT_EQ(log.Text(), "XP+.\nError: Get WMI object failed (-2147217402).\n");
}

TEST_F(WmiSessionTest, ComIsInitialisedOnceAndUndoneByRelease) {
  OnNewThread([] {
    WmiSession session(false, false);
    ASSERT_TRUE(session.InitialiseCom());
    EXPECT_TRUE(session.InitialiseCom()) << "the first call's outcome";
    EXPECT_EQ(session.ComInitialisations(), 1);
    EXPECT_EQ(ComInitialisationCount(), 1);
    EXPECT_EQ(session.Log().Text(), "");
    session.Release();
    EXPECT_EQ(ComInitialisationCount(), 0);
  });
  // A thread with COM before: noted, counted and undone once.
  OnNewThread([] {
    ASSERT_EQ(CoInitializeEx(ComApartment::kApartmentThreaded), kSOk);
    {
      WmiSession session(true, false);
      ASSERT_TRUE(session.Initialise());
      EXPECT_EQ(session.Log().Text(),
                "COM interface already initialized!.\nCoInitializeSecurity has already been called..\n");
      EXPECT_EQ(ComInitialisationCount(), 2);
    }
    EXPECT_EQ(ComInitialisationCount(), 1) << "the destructor releases";
    CoUninitialize();
  });
  // The other model: the failure is kept, and the later steps do not run.
  OnNewThread([] {
    ASSERT_EQ(CoInitializeEx(ComApartment::kApartmentThreaded), kSOk);
    WmiSession session(false, false);
    EXPECT_FALSE(session.Initialise());
    EXPECT_FALSE(session.InitialiseCom()) << "the first call's outcome";
    EXPECT_EQ(session.ComResult(), kRpcEChangedMode);
    EXPECT_FALSE(session.InitialiseSecurity());
    EXPECT_EQ(session.LocatorResult(), -1);
    EXPECT_EQ(session.Locator(), nullptr);
    EXPECT_EQ(session.Log().Text(),
              "A previous call to CoInitializeEx specified a different concurrency model for the calling thread, or "
              "the thread that called CoInitializeEx currently belongs to the neutral threaded apartment..\n"
              "InitializeSecurity() skipped.\n");
    session.Release();
    EXPECT_EQ(ComInitialisationCount(), 1) << "nothing was counted";
    CoUninitialize();
  });
}

// The process's call security is set once, so the first session runs in a
// child process of its own.
TEST(WmiSessionSecurity, TheFirstSessionSetsItSilentlyTheNextNotes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whatever ran before
  EXPECT_EXIT(
      {
        WmiSession first(false, false);
        WmiSession second(false, false);
        const bool ok = first.Initialise() && first.Log().Text().empty() && second.Initialise() &&
                        second.Log().Text() ==
                            "COM interface already initialized!.\nCoInitializeSecurity has already been called..\n" &&
                        second.SecurityResult() == 0;
        first.Release();
        second.Release();
        std::exit(ok && ComInitialisationCount() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WmiSessionTest, ConnectionsConnectSecureAndNoteTheirSteps) {
  OnNewThread([this] {
    WmiSession session(false, false);
    ASSERT_TRUE(session.Initialise());
    WmiNamespaceConnection& plain = session.OpenNamespace("\\\\pc1\\root\\cimv2", true);
    EXPECT_EQ(plain.Number(), 1);
    EXPECT_NE(plain.Services(), nullptr);
    EXPECT_EQ(plain.Log().Text(), "XP+.\nConnection ready.\n");
    ASSERT_EQ(provider_->Identities().size(), 1u);
    EXPECT_FALSE(provider_->Identities()[0].has_value()) << "no credentials: secured without an identity";

    WmiSession legacy(false, true);
    ASSERT_TRUE(legacy.Initialise());
    legacy.SetCredentials("CORP\\alice", "secret");
    WmiNamespaceConnection& domain = legacy.OpenNamespace("\\\\pc1\\root\\cimv2", true);
    EXPECT_EQ(domain.Log().Text(), "W2K-.\nSetting security.\nConnection ready.\n");
    ASSERT_TRUE(domain.Identity().has_value());
    EXPECT_EQ(domain.Identity()->domain, "CORP");
    EXPECT_EQ(domain.Identity()->user, "alice");
    EXPECT_EQ(domain.Identity()->password, "secret");
    EXPECT_EQ(provider_->Identities().back()->user, "alice");

    legacy.SetCredentials("alice", "secret");
    WmiNamespaceConnection& local = legacy.OpenNamespace("\\\\pc1\\root\\cimv2", true);
    EXPECT_EQ(local.Number(), 2);
    EXPECT_EQ(local.Identity()->domain, "");
    EXPECT_EQ(local.Identity()->user, "alice");

    // A user without a password: connected, but not secured.
    const size_t secured = provider_->Identities().size();
    legacy.SetCredentials("alice", std::nullopt);
    WmiNamespaceConnection& half = legacy.OpenNamespace("\\\\pc1\\root\\cimv2", true);
    EXPECT_NE(half.Services(), nullptr);
    EXPECT_FALSE(half.Identity().has_value());
    EXPECT_EQ(provider_->Identities().size(), secured);
    EXPECT_EQ(half.Log().Text(), "W2K-.\n");

    // Not asked to connect: the connection is listed without services.
    WmiNamespaceConnection& idle = legacy.OpenNamespace("\\\\pc1\\root\\cimv2", false);
    EXPECT_EQ(idle.Services(), nullptr);
    EXPECT_EQ(idle.ConnectResult(), -1);
    EXPECT_EQ(legacy.Connections().size(), 4u);
    // The second session on the thread finds COM initialised by the first.
    std::string paths;
    for (int i = 0; i < 4; ++i) paths += "\\\\pc1\\root\\cimv2.\n";
    EXPECT_EQ(legacy.Log().Text(),
              "COM interface already initialized!.\nCoInitializeSecurity has already been called..\n" + paths);
  });
}

TEST_F(WmiSessionTest, OpenQueryRefusesAndReplacesWithItsNotes) {
  OnNewThread([this] {
    WmiSession session(false, false);
    ASSERT_TRUE(session.Initialise());
    WmiNamespaceConnection& idle = session.OpenNamespace("\\\\pc1\\root\\cimv2", false);
    EXPECT_EQ(idle.OpenQuery("Win32_Service", true), kEInvalidArg);
    EXPECT_EQ(idle.Log().Text(), "Not connected!.\n");

    WmiNamespaceConnection& connection = session.OpenNamespace("\\\\pc1\\root\\cimv2", true);
    connection.Log().Clear();
    EXPECT_EQ(connection.OpenQuery("", false), kEInvalidArg);
    EXPECT_EQ(connection.Log().Text(), "Query empty!.\n");
    EXPECT_FALSE(connection.NextObject());
    EXPECT_FALSE(connection.SecureEnumerator());
    EXPECT_EQ(connection.Log().Text(), "Query empty!.\nEnum NULL.\nThe parameter is incorrect. (-2147024809).\n");

    connection.Log().Clear();
    ASSERT_EQ(connection.OpenQuery("Win32_Service", true), 0);
    ASSERT_TRUE(connection.NextObject());
    EXPECT_EQ(provider_->LiveEnumerators(), 1);
    ASSERT_EQ(connection.OpenQuery("SELECT Name FROM Win32_Service WHERE State = 'Stopped'", false), 0);
    EXPECT_EQ(provider_->LiveEnumerators(), 1) << "the first enumeration was closed";
    EXPECT_EQ(connection.Log().Text(), "Connection ready.\nEnum already open... Closing!.\nConnection ready.\n");
    ASSERT_TRUE(connection.NextObject());
    EXPECT_EQ(connection.CurrentObject()->Get("Name")->AsText(), "Beta");
    EXPECT_FALSE(connection.NextObject());
    EXPECT_EQ(connection.CurrentObject(), nullptr);
    EXPECT_EQ(provider_->LiveEnumerators(), 0) << "released at its end";

    connection.Log().Clear();
    EXPECT_EQ(connection.OpenQuery("SELECT * FROM Win32_Nothing", false), kWbemEInvalidClass);
    EXPECT_EQ(connection.QueryResult(), kWbemEInvalidClass);
    EXPECT_EQ(connection.Log().Text().rfind("Invalid class (-2147217392).\n", 0), 0u) << connection.Log().Text();
  });
}

TEST_F(WmiSessionTest, QueryObjectsListsNewestFirstAndAnswersFailures) {
  OnNewThread([this] {
    WmiSession session(false, false);
    ASSERT_TRUE(session.Initialise());
    WMI_Interface request{};
    EXPECT_EQ(session.QueryObjects("\\\\pc1\\root\\cimv2", "Win32_Service", false, request.results), 3);
    const auto service = [](const char* name, const char* state) {
      return "instance of Win32_Service {\n\tName = \"" + std::string(name) + "\";\n\tState = \"" + state + "\";\n};";
    };
    EXPECT_EQ(test::ResultsOf(request), (std::vector<std::string>{service("Gamma", "Running"),
                                                                  service("Beta", "Stopped"),
                                                                  service("Alpha", "Running")}));

    struct Case {
      const char* path;
      const char* text;
      bool isQuery;
      int32_t answer;
    };
    const Case cases[] = {
        {"\\\\pc1\\root\\cimv2", "SELECT Name FROM Win32_Service WHERE Name = 'nobody'", true, 0},
        {"\\\\pc1\\root\\cimv2", "SELECT * FROM Win32_Nothing", true, kWbemEInvalidClass},
        {"\\\\pc1\\root\\cimv2", "SELECT * FROM", true, kWbemEInvalidQuery},
        {"\\\\pc1\\root\\cimv2", "", true, kEInvalidArg},
        {"\\\\pc1\\root\\nothing", "Win32_Service", false, kWbemEInvalidNamespace},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(session.QueryObjects(c.path, c.text, c.isQuery, request.results), c.answer) << c.text;
    }
    provider_->SetUnreachable(true);
    EXPECT_EQ(session.QueryObjects("\\\\pc2\\root\\cimv2", "Win32_Service", false, request.results),
              kRpcEServerUnavailable)
        << "an unreachable machine never looks empty";
    const WmiNamespaceConnection& unreachable = *session.Connections().back();
    EXPECT_EQ(unreachable.Log().Text(),
              "XP+.\nThe RPC server is unavailable. (-2147023174).\nthe machine is unreachable as the test asked.\n");
    EXPECT_EQ(test::ResultsOf(request).size(), 3u) << "the list is unchanged";
    EXPECT_EQ(session.Connections().size(), 7u);
    FreeResultList(request.results);
  });
}

TEST_F(WmiSessionTest, AFailingEnumerationKeepsWhatWasListed) {
  provider_->FailEnumerationAt(2, kWbemETransportFailure);
  OnNewThread([this] {
    WmiSession session(false, false);
    ASSERT_TRUE(session.Initialise());
    ResultNode* list = nullptr;
    EXPECT_EQ(session.QueryObjects("\\\\pc1\\root\\cimv2", "Win32_Service", false, list), 2);
    EXPECT_NE(session.Connections()[0]->Log().Text().find(
                  "RPC link failure between current process and Windows Management..\n"),
              std::string::npos);
    EXPECT_EQ(provider_->LiveEnumerators(), 0);
    FreeResultList(list);
  });
}

TEST_F(WmiSessionTest, ReleaseLetsGoOfConnectionsLocatorAndCom) {
  OnNewThread([this] {
    WmiSession session(false, false);
    ASSERT_TRUE(session.Initialise());
    session.SetCredentials("CORP\\alice", "secret");
    WmiNamespaceConnection& connection = session.OpenNamespace("\\\\pc1\\root\\cimv2", true);
    ASSERT_EQ(connection.OpenQuery("Win32_Service", true), 0);
    EXPECT_EQ(provider_.use_count(), 3) << "the test, the override and the session's locator";
    EXPECT_EQ(provider_->LiveEnumerators(), 1);
    session.Release();
    EXPECT_EQ(provider_.use_count(), 2);
    EXPECT_EQ(provider_->LiveEnumerators(), 0);
    EXPECT_TRUE(session.Connections().empty());
    EXPECT_TRUE(session.Log().Empty());
    EXPECT_EQ(ComInitialisationCount(), 0);
  });
}

}  // namespace
}  // namespace qv
