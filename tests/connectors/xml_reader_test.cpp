#include "common/connectors/xml_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "common/connectors/news_cache.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "tests/support/file_contents.h"
#include "tests/support/http_test_server.h"
#include "tests/support/manual_clock.h"
#include "tests/support/named_pipe.h"
#include "tests/support/recording_rich_text.h"
#include "tests/support/source_folder.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::HttpTestServer;
using test::RecordingRichTextSink;
using test::ReadFile;
using test::WriteFile;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// A fixture file of tests/connectors/fixtures with its placeholders filled.
std::string Fixture(const std::string& name, const std::map<std::string, std::string>& values) {
  const fs::path folder = test::SourceFolder() / "tests" / "connectors" / "fixtures";
  std::string text = ReadFile(folder / name);
  EXPECT_FALSE(text.empty()) << "missing fixture " << (folder / name);
  for (const auto& [from, to] : values) text = Replace(text, from, to);
  return text;
}

class XmlReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Route("/news/extra.xml", {200, Fixture("extra.xml", {{"@BASE@", "http://127.0.0.1"}}), {}, false});
    server.Route("/news/ports.xml", {200, Fixture("ports.xml", {}), {}, false});
    server.Route("/news/big.xml", {200, "<a>" + std::string(kMaxNewsFileBytes, 'x') + "</a>", {}, false});
    server.Route("/news/cut.xml", {200, "<NewsList><News><Headline>x</Headline>", {}, false});
    server.Route("/news/exact.xml", {200, std::string(kMaxNewsFileBytes - 4, ' ') + "<a/>", {}, false});
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    base = server.Url("");
    settings.programFolder = programFolder.Path();
    settings.xmlDoc = base + "/news/";
  }

  // Serves the news file with the given version and port-list release from
  // a second server, whose address becomes the base address (XMLDoc); the
  // addresses inside the file name the first server.
  void ServeNews(int major, int minor, int release = 5) {
    newsServer = std::make_unique<HttpTestServer>();
    newsServer->Route("/news/kxsoftware.xml", {200, News(major, minor, release), {}, false});
    newsServer->Route("/news/ports.xml", {200, Fixture("ports.xml", {}), {}, false});
    ASSERT_TRUE(newsServer->Start());
    settings.xmlDoc = newsServer->Url("/news/");
  }

  std::string News(int major, int minor, int release = 5) const {
    return Fixture("kxsoftware.xml", {{"@BASE@", base},
                                      {"@MAJOR@", std::to_string(major)},
                                      {"@MINOR@", std::to_string(minor)},
                                      {"@RELEASE@", std::to_string(release)}});
  }

  // Requests to both servers whose target begins with `path`.
  int RequestsFor(const std::string& path) const {
    int n = 0;
    for (const auto& r : server.Requests()) n += r.starts_with(path) ? 1 : 0;
    if (newsServer) {
      for (const auto& r : newsServer->Requests()) n += r.starts_with(path) ? 1 : 0;
    }
    return n;
  }

  fs::path Cache() const { return home.Path() / "cache" / "news"; }

  test::TempHome home;
  test::TempFolder programFolder;
  HttpTestServer server;
  std::unique_ptr<HttpTestServer> newsServer;
  std::string base;
  PlainNewsSettings settings;
};

// --- Names and the fetch into the cache.

TEST(NewsNames, OnlyPlainXmlNamesFromThePathAreAccepted) {
  const std::string longName = std::string(60, 'a') + ".xml";  // 64 characters
  const struct {
    std::string address;
    std::string name;
  } cases[] = {
      {"http://127.0.0.1/news/kxsoftware.xml", "kxsoftware.xml"},
      {"https://127.0.0.1/a/b/Port_List-2.XML", "Port_List-2.XML"},
      {"http://127.0.0.1/news/ports.xml?release=5&x=/y.xml", "ports.xml"},
      {"http://127.0.0.1/news/extra.xml#part", "extra.xml"},
      {"http://127.0.0.1/get?file=../../lib/libpernsoll.so", ""},
      {"http://127.0.0.1/lib/libpernsoll.so", ""},
      {"http://127.0.0.1/news/..%2F..%2Fevil.xml", ""},
      {"http://127.0.0.1/news/a%20b.xml", ""},
      {"http://127.0.0.1/news/", ""},
      {"http://127.0.0.1", ""},
      {"ftp://127.0.0.1/news.xml", ""},
      {"kxsoftware.xml", ""},
      {"http://127.0.0.1/" + longName, longName},
      {"http://127.0.0.1/b" + longName, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NewsDocumentName(c.address), c.name) << c.address;
  EXPECT_TRUE(IsPlainNewsName("a.xml"));
  EXPECT_FALSE(IsPlainNewsName("a.xml.sh"));
  EXPECT_FALSE(IsPlainNewsName("dir/a.xml"));
  EXPECT_FALSE(IsPlainNewsName(""));
}

TEST_F(XmlReaderTest, FetchStoresInTheCacheAndKeepsTheEarlierCopyOnFailure) {
  std::string error;
  const mode_t oldMask = ::umask(022);
  ASSERT_EQ(FetchNewsDocument(base + "/news/ports.xml?release=9", Cache(), &error), 1) << error;
  ::umask(oldMask);
  const std::string good = ReadFile(Cache() / "ports.xml");
  EXPECT_EQ(good, Fixture("ports.xml", {}));
  // The cache folders are the group's, whatever the umask.
  for (const fs::path& folder : {Cache().parent_path(), Cache()}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 02770u) << folder;
  }

  // A copy named like the missing document exists already: a 404 leaves it.
  WriteFile(Cache() / "missing.xml", "<old/>");
  EXPECT_EQ(FetchNewsDocument(base + "/news/missing.xml", Cache(), &error), -1);
  EXPECT_EQ(ReadFile(Cache() / "missing.xml"), "<old/>");

  // Larger than the cap: refused, the earlier copy stays.
  WriteFile(Cache() / "big.xml", "<old/>");
  EXPECT_EQ(FetchNewsDocument(base + "/news/big.xml", Cache(), &error), -1);
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(Cache() / "big.xml"), "<old/>");
  // Exactly at the cap is fine.
  EXPECT_EQ(FetchNewsDocument(base + "/news/exact.xml", Cache(), &error), 1) << error;

  // A name that is not plain never reaches the server.
  const auto before = server.Requests().size();
  EXPECT_EQ(FetchNewsDocument(base + "/lib/libpernsoll.so", Cache(), &error), -1);
  EXPECT_EQ(server.Requests().size(), before);

  // No staging folders are left behind.
  for (const auto& entry : fs::directory_iterator(Cache())) {
    EXPECT_FALSE(entry.is_directory()) << entry.path();
  }
  EXPECT_FALSE(fs::exists(programFolder.Path() / "ports.xml"));
}

// The cache folder is reached from the data folder: a group member's link in
// place of "cache" (or of "news") leads no fetch outside, and the refusal
// says whose link it is; root's own link is followed.
TEST_F(XmlReaderTest, FetchRefusesACacheFolderLinkOfAnotherAccount) {
  test::TempFolder outside;
  const fs::path cache = home.Path() / "cache";
  for (const fs::path& link : {cache, Cache()}) {
    SCOPED_TRACE(link.string());
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(outside.Path(), link);
    ASSERT_EQ(::lchown(link.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    std::string error;
    EXPECT_EQ(FetchNewsDocument(base + "/news/ports.xml", Cache(), &error), kNewsCacheRefused);
    EXPECT_NE(error.find("owned by uid 65534"), std::string::npos) << error;
    EXPECT_NE(error.find(link.string()), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_EQ(RequestsFor("/news/ports.xml"), 0);
    fs::remove(link);
  }
  fs::remove(cache);  // the folder the second round made
  fs::create_directories(outside.Path() / "news");
  fs::create_directory_symlink(outside.Path(), cache);
  std::string error;
  EXPECT_EQ(FetchNewsDocument(base + "/news/ports.xml", Cache(), &error), 1) << error;
  EXPECT_EQ(ReadFile(outside.Path() / "news" / "ports.xml"), Fixture("ports.xml", {}));
}

TEST_F(XmlReaderTest, DownloadIsSkippedWhenTheOnlineConnectionIsOff) {
  XMLReader reader(settings);
  settings.onlineEnabled = false;
  EXPECT_EQ(reader.Download(base + "/news/ports.xml"), 0);
  EXPECT_TRUE(server.Requests().empty());
  settings.onlineEnabled = true;
  EXPECT_EQ(reader.Download(base + "/news/ports.xml"), 1);
  EXPECT_TRUE(fs::exists(Cache() / "ports.xml"));
  EXPECT_EQ(reader.Download(base + "/news/nothing.xml"), -1);
  EXPECT_FALSE(reader.LastError().empty());
  // Nothing listens.
  EXPECT_EQ(reader.Download("http://127.0.0.1:" + std::to_string(test::UnusedLoopbackTcpPort()) + "/news/x.xml"), -1);
}

// --- Loading.

TEST_F(XmlReaderTest, LoadPrefersTheCacheThenTheShippedCopy) {
  WriteFile(programFolder.Path() / "kxsoftware.xml",
            "<Root><Quorvantis><ReleaseNotes>shipped</ReleaseNotes></Quorvantis></Root>");
  {
    XMLReader reader(settings);
    EXPECT_EQ(reader.Load("kxsoftware.xml"), 1);
    EXPECT_EQ(reader.Load("kxsoftware.xml"), 0);
    std::string notes;
    EXPECT_EQ(reader.GetReleaseNotes("Quorvantis", notes), 1);
    EXPECT_EQ(notes, "shipped");
  }
  EXPECT_TRUE(server.Requests().empty());

  fs::create_directories(Cache());
  WriteFile(Cache() / "kxsoftware.xml", "<Root><Quorvantis><ReleaseNotes>cached</ReleaseNotes></Quorvantis></Root>");
  XMLReader reader(settings);
  std::string notes;
  EXPECT_EQ(reader.GetReleaseNotes("Quorvantis", notes), 1);
  EXPECT_EQ(notes, "cached");
  // The shipped copy is never written.
  EXPECT_NE(ReadFile(programFolder.Path() / "kxsoftware.xml").find("shipped"), std::string::npos);
}

TEST_F(XmlReaderTest, LoadFetchesAMissingFileFromTheBaseAddress) {
  ServeNews(7, 21);
  XMLReader reader(settings);
  EXPECT_EQ(reader.Load("kxsoftware.xml"), 1);
  EXPECT_EQ(RequestsFor("/news/kxsoftware.xml"), 1);
  EXPECT_TRUE(fs::exists(Cache() / "kxsoftware.xml"));
  EXPECT_FALSE(fs::exists(programFolder.Path() / "kxsoftware.xml"));

  XMLReader missing(settings);
  EXPECT_EQ(missing.Load("absent.xml"), -2);
  EXPECT_FALSE(missing.IsLoaded());
}

TEST_F(XmlReaderTest, UnreadableFilesAnswerMinusOne) {
  settings.onlineEnabled = false;
  fs::create_directories(Cache());
  WriteFile(Cache() / "truncated.xml", Fixture("truncated.xml", {}));
  WriteFile(Cache() / "empty.xml", "");
  WriteFile(Cache() / "text.xml", "not xml at all");
  WriteFile(Cache() / "trailing.xml", "<a/><b/>");
  for (const char* name : {"truncated.xml", "empty.xml", "text.xml", "trailing.xml", "absent.xml"}) {
    XMLReader reader(settings);
    EXPECT_EQ(reader.Load(name), -1) << name;
    EXPECT_FALSE(reader.IsLoaded()) << name;
    EXPECT_FALSE(reader.LastError().empty()) << name;
  }
  // A named pipe in place of a file is refused at once, never waited on.
  {
    test::NamedPipe pipe(Cache() / "pipe.xml");
    XMLReader reader(settings);
    EXPECT_EQ(reader.LoadPath(pipe.Path()), -1);
    EXPECT_NE(reader.LastError().find("named pipe"), std::string::npos) << reader.LastError();
    EXPECT_FALSE(pipe.Released());
  }
  // Names that are not plain are refused before any folder is looked at.
  settings.onlineEnabled = true;
  XMLReader reader(settings);
  EXPECT_EQ(reader.Load("../kxsoftware.xml"), -1);
  EXPECT_EQ(reader.Load("libpernsoll.so"), -1);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(XmlReaderTest, TheCachedCopyIsReadBelowTheDataFolderNeverThroughALinkOrAPipe) {
  settings.onlineEnabled = false;
  test::TempFolder outside;
  const std::string document = "<Root><Quorvantis><ReleaseNotes>outside</ReleaseNotes></Quorvantis></Root>";
  fs::create_directories(outside.Path() / "news");
  WriteFile(outside.Path() / "news" / "kxsoftware.xml", document);
  fs::permissions(outside.Path() / "news" / "kxsoftware.xml", fs::perms::owner_read | fs::perms::owner_write);
  const auto refused = [&](const char* what) {
    SCOPED_TRACE(what);
    XMLReader reader(settings);
    EXPECT_EQ(reader.Load("kxsoftware.xml"), -1);
    EXPECT_FALSE(reader.IsLoaded());
    EXPECT_NE(reader.LastError().find("symbolic link"), std::string::npos) << reader.LastError();
  };
  // A link in place of the cache folder, on the way below the data folder.
  fs::create_directory_symlink(outside.Path(), home.Path() / "cache");
  refused("a link at a folder on the way");
  fs::remove(home.Path() / "cache");
  // A link at the cached file's name.
  fs::create_directories(Cache());
  fs::create_symlink(outside.Path() / "news" / "kxsoftware.xml", Cache() / "kxsoftware.xml");
  refused("a link at the name");
  fs::remove(Cache() / "kxsoftware.xml");
  // A named pipe at the name: refused at once.
  {
    test::NamedPipe pipe(Cache() / "kxsoftware.xml");
    XMLReader reader(settings);
    EXPECT_EQ(reader.LoadPath(pipe.Path()), -1);
    EXPECT_FALSE(pipe.Released());
  }
  // The file itself, once it lies in the cache, is read.
  WriteFile(Cache() / "kxsoftware.xml", document);
  XMLReader reader(settings);
  EXPECT_EQ(reader.Load("kxsoftware.xml"), 1);
}

TEST(XmlReaderLookups, PathsTextsAndIntegers) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<r><A><b>first</b><B>second</B><c>  <d> inner </d></c><e>own<f>child</f></e></A></r>"));
  const pugi::xml_node root = document.document_element();
  EXPECT_EQ(XMLReader::ElementText(XMLReader::FindPath(root, "a|B")), "first");
  EXPECT_EQ(XMLReader::ElementText(XMLReader::FindPath(root, "A|c")), "inner");
  EXPECT_EQ(XMLReader::ElementText(XMLReader::FindPath(root, "A|e")), "own");
  EXPECT_FALSE(XMLReader::FindPath(root, "A|x|b"));
  EXPECT_FALSE(XMLReader::FindPath(root, ""));
  EXPECT_FALSE(XMLReader::FindPath(pugi::xml_node(), "A"));
  EXPECT_EQ(XMLReader::ElementText(pugi::xml_node()), "");

  const struct {
    const char* text;
    int value;
  } integers[] = {{"42", 42}, {"21 (build 5)", 21}, {"-3x", -3}, {"+7", 7}, {"", 0}, {"x1", 0},
                  {"99999999999999", 2147483647}, {"-99999999999999", -2147483647 - 1}};
  for (const auto& c : integers) EXPECT_EQ(XMLReader::LeadingInteger(c.text), c.value) << c.text;
  EXPECT_EQ(XMLReader::KeyWithoutBlanks(" Quor vantis "), "Quorvantis");
}

// --- The update check.

TEST_F(XmlReaderTest, UpdateCheckComparesWithThisRelease) {
  const struct {
    int major;
    int minor;
    int answer;
  } cases[] = {{7, 21, 0}, {7, 22, 1}, {8, 0, 1}, {6, 99, 0}, {7, 3, 0}};
  for (const auto& c : cases) {
    ServeNews(c.major, c.minor);
    PlainNewsSettings fresh = settings;
    XMLReader reader(fresh);
    bool available = false;
    std::string title, message;
    EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, true), c.answer)
        << c.major << "." << c.minor;
    EXPECT_EQ(available, c.answer == 1);
    if (c.answer == 1) {
      EXPECT_EQ(title, "An update is available");
      EXPECT_EQ(message, "Quorvantis Server Monitoring v" + std::to_string(c.major) + "." + std::to_string(c.minor) +
                             " released (2025-12-09)");
      EXPECT_EQ(fresh.Link(NewsLink::kMain), base + "/main");
      EXPECT_EQ(fresh.Link(NewsLink::kSupport), base + "/support");
      EXPECT_EQ(fresh.Link(NewsLink::kMail), "mailto:support@example.com");
      EXPECT_EQ(fresh.Link(NewsLink::kOrder), "");  // missing in the file
    } else {
      EXPECT_EQ(title, "No new update");
      EXPECT_EQ(message, "This version (v7.21) is the current release");
      EXPECT_EQ(fresh.Link(NewsLink::kMain), "");
    }
  }
}

TEST_F(XmlReaderTest, UpdateCheckFetchesOnlyWhenDueOrForced) {
  ServeNews(7, 22);
  settings.updateIntervalDays = 7;
  settings.pollingDate = DateTime(DateTime::Now().Value() - 6.5);
  bool available = false;
  std::string title, message;
  {
    // Not due and no copy anywhere: the load fetches the missing file.
    XMLReader reader(settings);
    EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, false), 1);
    EXPECT_EQ(RequestsFor("/news/kxsoftware.xml"), 1);
    EXPECT_LT(settings.pollingDate.Value(), DateTime::Now().Value() - 6);
  }
  {
    // Not due, cached copy: nothing is fetched.
    XMLReader reader(settings);
    EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, false), 1);
    EXPECT_EQ(RequestsFor("/news/kxsoftware.xml"), 1);
  }
  {
    // Due (fractions count): fetched again and the date moves to now.
    settings.pollingDate = DateTime(DateTime::Now().Value() - 7.01);
    XMLReader reader(settings);
    EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, false), 1);
    EXPECT_EQ(RequestsFor("/news/kxsoftware.xml"), 2);
    EXPECT_NEAR(settings.pollingDate.Value(), DateTime::Now().Value(), 0.01);
  }
  {
    // Forced.
    XMLReader reader(settings);
    EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, true), 1);
    EXPECT_EQ(RequestsFor("/news/kxsoftware.xml"), 3);
  }
}

TEST_F(XmlReaderTest, UpdateCheckFailures) {
  ServeNews(7, 22);
  bool available = false;
  std::string title, message;
  {
    // A due download that fails: -3, the polling date stays.
    settings.xmlDoc = base + "/gone/";
    XMLReader reader(settings);
    EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, true), -3);
    EXPECT_EQ(settings.pollingDate.Value(), 0.0);
  }
  {
    // Offline, nothing on disk: the load fails.
    settings.onlineEnabled = false;
    XMLReader reader(settings);
    EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, true), -1);
  }
  {
    // Offline with a broken shipped copy: -1, not an exception.
    WriteFile(programFolder.Path() / "kxsoftware.xml", Fixture("truncated.xml", {}));
    XMLReader reader(settings);
    EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, true), -1);
  }
  {
    // The key's version elements are missing.
    WriteFile(programFolder.Path() / "kxsoftware.xml", News(7, 22));
    XMLReader reader(settings);
    EXPECT_EQ(reader.CheckForUpdate("Pelmorik", available, title, message, true), -2);
    EXPECT_EQ(reader.CheckForUpdate("Unknown", available, title, message, true), -2);
  }
}

TEST_F(XmlReaderTest, OfflineAllQuestionsComeFromTheShippedFile) {
  settings.onlineEnabled = false;
  WriteFile(programFolder.Path() / "kxsoftware.xml", News(8, 0));
  fs::create_directories(Cache());
  WriteFile(Cache() / "ports.xml", Fixture("ports.xml", {}));
  EngineData model;
  settings.model = &model;

  XMLReader reader(settings);
  bool available = false;
  std::string title, message;
  EXPECT_EQ(reader.CheckForUpdate("quor vantis", available, title, message, false), 1);
  EXPECT_TRUE(available);
  // A due check moves the date although nothing was fetched.
  EXPECT_NEAR(settings.pollingDate.Value(), DateTime::Now().Value(), 0.01);

  std::string notes;
  EXPECT_EQ(reader.GetReleaseNotes("QUORVANTIS", notes), 1);
  EXPECT_EQ(notes, "Fixed the <b>ping</b> monitor.");
  EXPECT_EQ(reader.GetReleaseNotes("Pelmorik", notes), 1);
  EXPECT_EQ(notes, "");

  RecordingRichTextSink sink;
  EXPECT_EQ(reader.ShowNews({"Quorvantis"}, false, sink), 1);
  EXPECT_EQ(sink.Lines().at(0).text, "Release 8.0 is out");

  EXPECT_EQ(reader.UpdatePortNames("Quorvantis", true), 5);
  EXPECT_EQ(settings.syncPort, 5);
  ASSERT_NE(model.PortTable(kPortMapTcpPorts), nullptr);
  EXPECT_EQ(model.PortTable(kPortMapTcpPorts)->FindKey(8080).name, "Proxy");
  EXPECT_TRUE(server.Requests().empty());
}

// The time comes from the clock seam: whether a check is due, and the
// polling date it stamps. With the online connection off a due check still
// counts as done and answers from the copy on disk.
TEST_F(XmlReaderTest, UpdateCheckTakesTheTimeFromItsClock) {
  settings.onlineEnabled = false;
  settings.updateIntervalDays = 7;
  WriteFile(programFolder.Path() / "kxsoftware.xml", News(7, 22));
  test::ManualClock clock(DateTime(46000.5));
  const struct {
    double pollingDate;
    bool force;
    double after;  // the polling date after the check
  } cases[] = {
      {46000.5 - 6.99, false, 46000.5 - 6.99},  // not due
      {46000.5 - 7.0, false, 46000.5 - 7.0},    // exactly the interval: not yet due
      {46000.5 - 7.01, false, 46000.5},         // due: stamped with the clock's now
      {0.0, false, 46000.5},                    // never checked
      {46000.5 - 1.0, true, 46000.5},           // forced
  };
  for (const auto& c : cases) {
    settings.pollingDate = DateTime(c.pollingDate);
    XMLReader reader(settings);
    reader.SetClock(&clock);
    bool available = false;
    std::string title, message;
    EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, c.force), 1) << c.pollingDate;
    EXPECT_EQ(title, "An update is available");
    EXPECT_EQ(settings.pollingDate.Value(), c.after) << c.pollingDate << (c.force ? " forced" : "");
  }
  EXPECT_TRUE(server.Requests().empty());
}

// --- The news page.

struct LineFormat {
  std::string text;
  bool bold;
  int size;
  RichColour colour;
};

void ExpectLines(const RecordingRichTextSink& sink, std::size_t from, const std::vector<LineFormat>& expected) {
  ASSERT_GE(sink.Lines().size(), from + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& line = sink.Lines()[from + i];
    EXPECT_EQ(line.text, expected[i].text) << "line " << from + i;
    EXPECT_EQ(line.style.bold, expected[i].bold) << "line " << from + i;
    EXPECT_EQ(line.pointSize, expected[i].size) << "line " << from + i;
    EXPECT_EQ(line.colour, expected[i].colour) << "line " << from + i;
  }
}

TEST_F(XmlReaderTest, NewsItemsAreWrittenAndTheFormatRestored) {
  ServeNews(7, 22);
  XMLReader reader(settings);
  ASSERT_EQ(reader.Load("kxsoftware.xml"), 1);
  RecordingRichTextSink sink;
  sink.SetPointSize(10);
  sink.SetColour(RichColour::Maroon());
  sink.SetStyle({false, true});
  EXPECT_EQ(reader.ShowNews({"Quorvantis", " Pel morik"}, false, sink), 1);

  const RichColour black = RichColour::Maroon();
  const RichColour gray = RichColour::Gray();
  const RichColour blue = RichColour::Blue();
  ExpectLines(sink, 0,
              {
                  {"Release 7.22 is out", true, 12, black},
                  {"Faster scans & a new dashboard.", true, 12, black},
                  {"Date: 2025-12-09", true, 10, gray},
                  {base + "/news/release.html", true, 8, blue},
                  {"", true, 8, blue},
                  // The further news file: only elements named exactly News.
                  {"Extra one", true, 12, black},
                  {"First extra item.", true, 12, black},
                  {"Date: 2025-12-10", true, 10, gray},
                  {"", true, 10, gray},
                  {"Extra two", true, 12, black},
                  {"Second extra item.", true, 12, black},
                  {"Date: 2025-12-11", true, 10, gray},
                  {"http://127.0.0.1/news/two.html", true, 8, blue},
                  {"", true, 8, blue},
                  // The second key; its NewsFile is empty.
                  {"Pelmorik news", true, 12, black},
                  {"Second product.", true, 12, black},
                  {"Date: 2025-11-29", true, 10, gray},
                  {"", true, 10, gray},
              });
  EXPECT_EQ(sink.Lines().size(), 18u);
  EXPECT_TRUE(sink.Lines()[0].style.italic);
  EXPECT_EQ(sink.PointSize(), 10);
  EXPECT_EQ(sink.Colour(), RichColour::Maroon());
  EXPECT_EQ(sink.Style(), (RichTextStyle{false, true}));
  EXPECT_TRUE(fs::exists(Cache() / "extra.xml"));
  EXPECT_FALSE(fs::exists(programFolder.Path() / "extra.xml"));

  // The news file is back in the reader afterwards.
  std::string notes;
  EXPECT_EQ(reader.GetReleaseNotes("Quorvantis", notes), 1);
  EXPECT_EQ(notes, "Fixed the <b>ping</b> monitor.");

  RecordingRichTextSink mainOnly;
  const auto requests = server.Requests().size();
  EXPECT_EQ(reader.ShowNews({"Quorvantis"}, true, mainOnly), 1);
  EXPECT_EQ(mainOnly.Lines().size(), 5u);
  EXPECT_EQ(server.Requests().size(), requests);
}

TEST_F(XmlReaderTest, NewsPageNeedsALoadedDocumentAndSurvivesABrokenNewsFile) {
  XMLReader reader(settings);
  RecordingRichTextSink sink;
  EXPECT_EQ(reader.ShowNews({"Quorvantis"}, false, sink), -1);
  EXPECT_TRUE(sink.Lines().empty());

  WriteFile(programFolder.Path() / "kxsoftware.xml", Replace(News(7, 22), "/news/extra.xml", "/news/cut.xml"));
  ASSERT_EQ(reader.Load("kxsoftware.xml"), 1);
  EXPECT_EQ(reader.ShowNews({"Quorvantis"}, false, sink), 1);
  EXPECT_EQ(sink.Lines().size(), 5u);
  EXPECT_TRUE(reader.IsLoaded());
}

// --- The port-name import.

class PortImportTest : public XmlReaderTest {
 protected:
  void SetUp() override {
    XmlReaderTest::SetUp();
    model.SetDefaults();
    model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
    model.senderName = "CONSOLE-1";
    model.location.databasePath = (programFolder.Path() / "net.ydb").string();
    model.location.commitFile = (programFolder.Path() / "net.ydb_commit.bdat").string();
    settings.model = &model;
    PortMappings& table = model.EnsurePortTable(kPortMapTcpPorts);
    ASSERT_EQ(table.Add({443, "HTTPS", false, true}, true), 2);
    ASSERT_EQ(table.Add({21, "FTP", false, false}, true), 2);
  }

  std::vector<std::pair<std::string, PortMappingEntry>> Commits() const {
    std::vector<std::pair<std::string, PortMappingEntry>> result;
    std::vector<std::uint8_t> image;
    if (!ReadCommitFile(model.location.commitFile, image)) return result;
    const CommitFileScan scan = ScanCommitImage(image);
    EXPECT_TRUE(scan.Complete(image.size()));
    for (const auto& record : scan.records) {
      EXPECT_EQ(record.head.Sender(), "CONSOLE-1");
      EXPECT_EQ(record.payload.size(), kPortMappingPayloadSize);
      std::uint32_t word = 0;
      std::memcpy(&word, record.payload.data(), 4);
      char name[33] = {};
      std::memcpy(name, record.payload.data() + 4, 32);
      result.push_back({record.head.Kind(),
                        {word & kPortEntryKeyMask, name, (word & kPortEntryDefinedOnline) != 0,
                         (word & kPortEntryLocked) != 0}});
    }
    return result;
  }

  EngineData model;
};

TEST_F(PortImportTest, AddsNewNamesAndCommitsOnlyThose) {
  ServeNews(7, 21, 5);
  XMLReader reader(settings);
  EXPECT_EQ(reader.UpdatePortNames("Quorvantis", true), 5);
  EXPECT_EQ(settings.syncPort, 5);
  EXPECT_EQ(RequestsFor("/news/ports.xml?release=5"), 1);
  EXPECT_TRUE(fs::exists(Cache() / "ports.xml"));

  const PortMappings& table = *model.PortTable(kPortMapTcpPorts);
  EXPECT_EQ(table.FindKey(8080), (PortMappingEntry{8080, "Proxy", true, false}));
  EXPECT_EQ(table.FindKey(9000), (PortMappingEntry{9000, " Padded ", true, false}));
  EXPECT_EQ(table.FindKey(443), (PortMappingEntry{443, "HTTPS", false, true}));           // locked: left alone
  EXPECT_EQ(table.FindKey(21), (PortMappingEntry{21, "File transfer", true, false}));    // replaced
  EXPECT_EQ(table.FindKey(25).key, 0u);    // no Name
  EXPECT_EQ(table.FindKey(110).key, 0u);   // not exactly "Port"
  EXPECT_EQ(table.Count(), 4);

  const auto commits = Commits();
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].first, "PortMap_0");
  EXPECT_EQ(commits[0].second, (PortMappingEntry{8080, "Proxy", true, false}));
  EXPECT_EQ(commits[1].first, "PortMap_0");
  EXPECT_EQ(commits[1].second, (PortMappingEntry{9000, " Padded ", true, false}));

  // The reader now holds the port list.
  EXPECT_EQ(reader.Root().name(), std::string("PortList"));
}

TEST_F(PortImportTest, ASecondImportCommitsNothing) {
  ServeNews(7, 21, 5);
  {
    XMLReader reader(settings);
    EXPECT_EQ(reader.UpdatePortNames("Quorvantis", true), 5);
  }
  XMLReader reader(settings);
  EXPECT_EQ(reader.UpdatePortNames("Quorvantis", true), 5);
  EXPECT_EQ(Commits().size(), 2u);
  // Not newer than the last import: the list is not fetched again.
  EXPECT_EQ(RequestsFor("/news/ports.xml"), 1);
}

TEST_F(PortImportTest, WithoutRefreshTheListIsTakenAsItIsOrFetchedWhenMissing) {
  ServeNews(7, 21, 5);
  XMLReader reader(settings);
  EXPECT_EQ(reader.UpdatePortNames("Quorvantis", false), 5);
  EXPECT_EQ(settings.syncPort, 1);
  // Missing in both folders: fetched from the base address under its name.
  EXPECT_EQ(RequestsFor("/news/ports.xml?"), 0);
  EXPECT_EQ(RequestsFor("/news/ports.xml"), 1);
  EXPECT_EQ(model.PortTable(kPortMapTcpPorts)->FindKey(8080).name, "Proxy");
  EXPECT_EQ(Commits().size(), 2u);
}

TEST_F(PortImportTest, FailuresChangeNothing) {
  ServeNews(7, 21, 5);
  std::string news = News(7, 21, 5);
  WriteFile(programFolder.Path() / "kxsoftware.xml", Replace(news, "/news/ports.xml?", "/news/none.xml?"));
  {
    XMLReader reader(settings);
    EXPECT_EQ(reader.UpdatePortNames("Quorvantis", true), -4);
    EXPECT_EQ(settings.syncPort, 1);
    EXPECT_TRUE(reader.IsLoaded());  // still the news file
  }
  {
    XMLReader reader(settings);
    EXPECT_EQ(reader.UpdatePortNames("Unknown", true), -2);
    EXPECT_EQ(reader.UpdatePortNames("Pelmorik", true), -3);
  }
  {
    fs::remove(programFolder.Path() / "kxsoftware.xml");
    settings.onlineEnabled = false;
    XMLReader reader(settings);
    EXPECT_EQ(reader.UpdatePortNames("Quorvantis", true), -1);
  }
  {
    // A list that fails to load still answers its release.
    settings.onlineEnabled = true;
    WriteFile(programFolder.Path() / "kxsoftware.xml", Replace(news, "/news/ports.xml?", "/news/absent.xml?"));
    XMLReader reader(settings);
    EXPECT_EQ(reader.UpdatePortNames("Quorvantis", false), 5);
    EXPECT_FALSE(reader.IsLoaded());
  }
  EXPECT_EQ(model.PortTable(kPortMapTcpPorts)->Count(), 2);
  EXPECT_TRUE(Commits().empty());
}

TEST_F(PortImportTest, ARefusedCommitKeepsTheImport) {
  ServeNews(7, 21, 5);
  model.store.engineOptions |= kEngineOptionWriteAccessDeny;  // this console may not commit
  XMLReader reader(settings);
  EXPECT_EQ(reader.UpdatePortNames("Quorvantis", true), 5);
  EXPECT_EQ(model.LastCommitResult(), kCommitNotAllowed);
  EXPECT_EQ(model.PortTable(kPortMapTcpPorts)->FindKey(8080).name, "Proxy");
  EXPECT_TRUE(Commits().empty());

  // Without a mounted model there is nothing to import into.
  settings.model = nullptr;
  XMLReader second(settings);
  EXPECT_EQ(second.UpdatePortNames("Quorvantis", true), 5);
}

// --- The transfer may run on a worker; everything else stays on this thread.

TEST_F(XmlReaderTest, TheTransferRunsWhereTheConsoleSays) {
  ServeNews(7, 22);
  XMLReader reader(settings);
  std::thread::id transferThread;
  reader.SetTransfer([&](const std::string& address, const fs::path& folder, std::string* error) {
    int answer = -1;
    std::thread worker([&] {
      transferThread = std::this_thread::get_id();
      answer = FetchNewsDocument(address, folder, error);
    });
    worker.join();
    return answer;
  });
  bool available = false;
  std::string title, message;
  EXPECT_EQ(reader.CheckForUpdate("Quorvantis", available, title, message, true), 1);
  EXPECT_NE(transferThread, std::thread::id());
  EXPECT_NE(transferThread, std::this_thread::get_id());

  // A transfer that throws counts as a failed download.
  XMLReader failing(settings);
  failing.SetTransfer(
      [](const std::string&, const fs::path&, std::string*) -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(failing.Download(base + "/news/ports.xml"), -1);
  EXPECT_EQ(failing.LastError(), "boom");
}

}  // namespace
}  // namespace qv
