#include "common/connectors/http_connector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "tests/support/file_contents.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HttpConnectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Route("/data/news.xml", {200, "<news>fresh</news>", {}, false});
    server.Route("/data/sync.asp", {200, "thanks", {}, false});
    server.Route("/data/broken.xml", {200, std::string(4000, 'b'), {}, true});
    server.Route("/data/empty.txt", {200, "", {}, false});
    server.Route("/data/big.xml", {200, std::string(5000, 'x'), {}, false});
    server.Redirect("/moved/news.xml", "/data/news.xml");
    server.Redirect("/away/news.xml", "ftp://127.0.0.1/news.xml");
    server.Redirect("/local/news.xml", "file:///etc/hostname");
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
  }

  test::HttpTestServer server;
  test::TempFolder folder;
};

TEST_F(HttpConnectorTest, StoresTheDocumentUnderTheLastPartOfThePath) {
  HttpConnector http(folder.Path());
  EXPECT_EQ(http.Get(server.Url("/data/news.xml")), 1) << http.LastError();
  EXPECT_EQ(ReadFile(folder.Path() / "news.xml"), "<news>fresh</news>");
  EXPECT_EQ(http.DocumentPath(), folder.Path() / "news.xml");
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"news.xml"});

  // An empty document is still a document.
  EXPECT_EQ(http.Get(server.Url("/data/empty.txt")), 1) << http.LastError();
  EXPECT_TRUE(fs::exists(folder.Path() / "empty.txt"));
  EXPECT_EQ(fs::file_size(folder.Path() / "empty.txt"), 0u);
}

TEST_F(HttpConnectorTest, QueryTravelsAsWrittenAndIsNotPartOfTheName) {
  // The engine's usage report encodes only blanks, quotes and brackets; "&",
  // "=" and "%" reach the server as they stand.
  HttpConnector http(folder.Path());
  const std::string query = "?app=Quorvantis&message=disk%20full%5b1%5d&ratio=50%&x=1";
  EXPECT_EQ(http.Get(server.Url("/data/sync.asp") + query), 1) << http.LastError();
  EXPECT_EQ(ReadFile(folder.Path() / "sync.asp"), "thanks");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], "/data/sync.asp" + query);
}

TEST_F(HttpConnectorTest, TwoDownloadsInARowReplaceTheFile) {
  WriteFile(folder.Path() / "news.xml", "an older and much longer copy of the news file");
  HttpConnector http(folder.Path());
  EXPECT_EQ(http.Get(server.Url("/data/news.xml")), 1);
  EXPECT_EQ(http.Get(server.Url("/data/news.xml")), 1);
  EXPECT_EQ(http.Result(), 1);
  EXPECT_EQ(ReadFile(folder.Path() / "news.xml"), "<news>fresh</news>");
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"news.xml"});
}

TEST_F(HttpConnectorTest, FailuresKeepTheEarlierCopyAndLeaveNothingBehind) {
  const int closedPort = test::UnusedLoopbackTcpPort();
  ASSERT_NE(closedPort, 0);
  struct Case {
    const char* what;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"status 404", server.Url("/missing/news.xml")},
      {"closed port", "http://127.0.0.1:" + std::to_string(closedPort) + "/data/news.xml"},
      {"body cut short", server.Url("/data/broken.xml")},
      {"redirect to ftp", server.Url("/away/news.xml")},
      {"redirect to a local file", server.Url("/local/news.xml")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = fs::path(c.address).filename().string();
    WriteFile(folder.Path() / name, "earlier copy");
    HttpConnector http(folder.Path());
    EXPECT_EQ(http.Get(c.address), -1);
    EXPECT_EQ(http.Result(), -1);
    EXPECT_FALSE(http.LastError().empty());
    EXPECT_EQ(ReadFile(folder.Path() / name), "earlier copy");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{name});
    fs::remove(folder.Path() / name);
  }
}

TEST_F(HttpConnectorTest, ADocumentOverTheSizeLimitFailsAndKeepsTheEarlierCopy) {
  WriteFile(folder.Path() / "big.xml", "earlier copy");
  HttpConnector http(folder.Path());
  http.SetMaxBytes(1000);
  EXPECT_EQ(http.Get(server.Url("/data/big.xml")), -1);
  EXPECT_NE(http.LastError().find("larger than 1000 bytes"), std::string::npos) << http.LastError();
  EXPECT_EQ(ReadFile(folder.Path() / "big.xml"), "earlier copy");
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"big.xml"});

  http.SetMaxBytes(5000);  // exactly at the limit is accepted
  EXPECT_EQ(http.Get(server.Url("/data/big.xml")), 1) << http.LastError();
  EXPECT_EQ(fs::file_size(folder.Path() / "big.xml"), 5000u);
}

TEST_F(HttpConnectorTest, FollowsARedirectAndKeepsTheRequestedName) {
  HttpConnector http(folder.Path());
  EXPECT_EQ(http.Get(server.Url("/moved/news.xml")), 1) << http.LastError();
  EXPECT_EQ(ReadFile(folder.Path() / "news.xml"), "<news>fresh</news>");
}

TEST_F(HttpConnectorTest, RefusesAddressesWithoutHttpSchemeBeforeAnyRequest) {
  const std::string port = std::to_string(server.Port());
  const std::vector<std::string> addresses = {"127.0.0.1:" + port + "/data/news.xml",
                                             "//127.0.0.1:" + port + "/data/news.xml",
                                             "ftp://127.0.0.1:" + port + "/data/news.xml", "file:///etc/hostname", ""};
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    HttpConnector http(folder.Path());
    EXPECT_EQ(http.Get(address), -1);
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

TEST_F(HttpConnectorTest, UppercaseSchemeIsAccepted) {
  HttpConnector http(folder.Path());
  EXPECT_EQ(http.Get("HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/data/news.xml"), 1) << http.LastError();
}

TEST(HttpConnectorName, DocumentNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://127.0.0.1/data/kxsoftware.xml", "kxsoftware.xml"},
      {"https://127.0.0.1:8443/a/b/sync.asp?app=x&y=%20#top", "sync.asp"},
      {"http://127.0.0.1/data/news%20file.xml", "news%20file.xml"},  // taken as it stands
      {"http://127.0.0.1/", ""},
      {"http://127.0.0.1", ""},
      {"http://127.0.0.1/data/", ""},
      {"http://127.0.0.1/data/.", ""},
      {"http://127.0.0.1/data/..", ""},
      {"http://127.0.0.1/data/..?x=1", ""},
      {"http://127.0.0.1/data/a%5cb", "a%5cb"},
      {"http://127.0.0.1/data/a\\b", ""},
      {"http://127.0.0.1/data/%2e%2e", "%2e%2e"},  // a plain name: nothing is decoded
      {"http://127.0.0.1/a/b/../c.xml", "c.xml"},
      {"ftp://127.0.0.1/data/news.xml", ""},
      {"127.0.0.1/data/news.xml", ""},
  };
  for (const auto& [address, name] : cases) {
    EXPECT_EQ(HttpConnector::DocumentName(address), name) << address;
  }
}

TEST_F(HttpConnectorTest, RefusesAddressesWithoutADocumentName) {
  for (const char* path : {"/", "/data/", "/data/.", "/data/.."}) {
    SCOPED_TRACE(path);
    HttpConnector http(folder.Path());
    EXPECT_EQ(http.Get(server.Url(path)), -1);
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

TEST_F(HttpConnectorTest, MissingTargetFolderFails) {
  HttpConnector http(folder.Path() / "no-such-folder");
  EXPECT_EQ(http.Get(server.Url("/data/news.xml")), -1);
  EXPECT_FALSE(fs::exists(folder.Path() / "no-such-folder"));
}

TEST_F(HttpConnectorTest, DownloadsRunOnWorkerThreadsAtOnce) {
  test::TempFolder other;
  int first = 0;
  int second = 0;
  std::thread a([&] { first = HttpConnector(folder.Path()).Get(server.Url("/data/news.xml")); });
  std::thread b([&] { second = HttpConnector(other.Path()).Get(server.Url("/moved/news.xml")); });
  a.join();
  b.join();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(ReadFile(folder.Path() / "news.xml"), ReadFile(other.Path() / "news.xml"));
}

}  // namespace
}  // namespace qv
