#include "common/mount/news_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/base/time_tag.h"
#include "common/presentation/event_message.h"
#include "tests/mount/mount_fixture.h"
#include "tests/mount/read_hook_file_system.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

// ---- news items ----

std::string EventLine(const std::string& first, const std::string& firstTime, const std::string& notify,
                      int extraFields) {
  // 0 time, 1 first time, 2 name, 3 monitor id, 4 monitor, 5 kind, 6 description, 7 severity, 8 user event,
  // 9 notification, 10 reason
  std::string line = "\"" + first + "\";\"" + firstTime + "\";\"pc1\";\"3\";\"Disk\";\"WMI\";\"a\";\"50\";\"0\";\"" +
                     notify + "\";\"Disk C: below 1 GB\"";
  if (extraFields == 3) line += ";\"Mail ops\";\"Email\";\"x\"";
  return line;
}

TEST(NewsEntryTest, EventAndNotificationTexts) {
  struct Case {
    std::string line;
    int32_t kind;
    std::string text;
    std::string name;
  };
  const std::string reason = "\r\nEvent reason:\r\nDisk C: below 1 GB\r\n";
  const Case cases[] = {
      // An event first seen earlier: the first-occurrence part, no response part.
      {EventLine("2026-12-01 10:00", "2026-11-30 09:00", "0", 0), kNewsEvent,
       "'Disk (WMI)' failed at 2026-12-01 10:00 on 'pc1'.\r\nSeverity level: 50\r\n"
       "\r\nThe first time the event occurred was at 2026-11-30 09:00\r\n" + reason,
       "pc1"},
      // Same times, with a response.
      {EventLine("2026-12-01 10:00", "2026-12-01 10:00", "0", 3), kNewsEvent,
       "'Disk (WMI)' failed at 2026-12-01 10:00 on 'pc1'.\r\nSeverity level: 50\r\n" + reason +
           "\r\nResponse triggered:\r\n'Mail ops (Email)'",
       "pc1"},
      // A notification line keeps only its reason.
      {EventLine("2026-12-01 10:00", "2026-12-01 10:00", "1", 0), kNewsNotification, "Disk C: below 1 GB", "pc1"},
      // Fewer than 11 fields: the text stays, less the notification marker.
      {"Notification:\r\nNew device pc9;found", kNewsNotification, "New device pc9;found", ""},
      {"\"short\";\"line\"", kNewsEvent, "\"short\";\"line\"", ""},
      // Other kinds keep their text as it is.
      {"Notification:\r\nScan finished", kNewsInformation, "Notification:\r\nScan finished", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    NewsEntry entry(c.line, 77, 4, c.kind);
    EXPECT_EQ(entry.text, c.text);
    EXPECT_EQ(entry.name, c.name);
    EXPECT_EQ(entry.rawLine, c.kind >= kNewsEvent ? c.line : "");
    EXPECT_EQ(entry.time, 77u);
    EXPECT_EQ(entry.number, 4);
  }
}

// The line as the engine's event log writes it: each part of the text comes
// from its own field (monitor id 12 and severity 50 are not confused).
TEST(NewsEntryTest, ReadsTheEngineEventLogLine) {
  EventMessage message;
  message.EventTime = "2026-12-01 10:00";
  message.FirstEventTime = "2026-12-01 09:00";
  message.Source = "pc1";
  message.MonitorId = "12";
  message.MonitorName = "Disk";
  message.MonitorKind = "WMI";
  message.MonitorDescription = "Free space";
  message.Severity = "50";
  message.AddLine("Disk C: below 1 GB", true);
  message.ResponseName = "Mail ops";
  message.ResponseKind = "Email";
  message.ResponseAction = "ops@example.org";
  message.ResponseId = "7";
  const NewsEntry entry(message.CsvLine(), 77, 1, kNewsEvent);
  EXPECT_EQ(entry.text,
            "'Disk (WMI)' failed at 2026-12-01 10:00 on 'pc1'.\r\nSeverity level: 50\r\n"
            "\r\nThe first time the event occurred was at 2026-12-01 09:00\r\n"
            "\r\nEvent reason:\r\nDisk C: below 1 GB.\r\n"
            "\r\nResponse triggered:\r\n'Mail ops (Email)'");
  EXPECT_EQ(entry.name, "pc1");
}

TEST(NewsEntryTest, QuotedFieldsMayHoldSeparatorsAndQuotes) {
  const auto fields = SplitNewsFields("\"a;b\";plain;\"say \"\"hi\"\"\";");
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0], "a;b");
  EXPECT_EQ(fields[1], "plain");
  EXPECT_EQ(fields[2], "say \"hi\"");
  EXPECT_EQ(fields[3], "");
}

TEST(NewsEntryTest, KindTable) {
  const std::pair<int32_t, std::pair<const char*, int32_t>> rows[] = {
      {1, {"Information", 6}},         {2, {"Error", 5}},         {3, {"Scan issue", 9}},
      {5, {"Domain information", 29}}, {6, {"Domain error", 17}}, {7, {"User information", 115}},
      {8, {"User error", 118}},        {9, {"Device information", 59}}, {10, {"Device error", 61}},
      {20, {"Event", 7}},              {30, {"Notification", 40}}};
  for (const auto& [kind, expected] : rows) {
    std::string text;
    int32_t image = 0;
    EXPECT_TRUE(NewsEntry::KindInfo(kind, text, image));
    EXPECT_EQ(text, expected.first);
    EXPECT_EQ(image, expected.second);
    EXPECT_EQ(NewsEntry("x", 0, 0, kind).KindText(), expected.first);
  }
  for (int32_t kind : {0, 4, 11, 31, -1}) {
    std::string text;
    int32_t image = 0;
    EXPECT_FALSE(NewsEntry::KindInfo(kind, text, image));
    EXPECT_EQ(text, "N/A");
    EXPECT_EQ(image, -1);
  }
}

// ---- the list ----

uint32_t Day(double day) { return TimeTag::Pack(DateTime(46000.0 + day)); }

TEST(NewsListTest, NeedsLoadTruthTable) {
  struct Case {
    const char* what;
    uint32_t latest;
    uint64_t newest;  // newest loaded locator; 0 nothing loaded
    uint32_t newestScan, oldestScan, windowStart;
    uint64_t continuation;
    bool expected;
  };
  const Case cases[] = {
      {"no latest scan", 0, 0, 0, 0, 0, 0, false},
      {"nothing loaded", Day(10), 0, 0, 0, Day(3), 0, true},
      {"short span, continuation", Day(10), 500, Day(10), Day(9), Day(3), 100, true},
      {"short span, all loaded and current", Day(10), 500, Day(10), Day(9), Day(3), 0, false},
      {"short span, newer scan exists", Day(11), 500, Day(10), Day(9), Day(4), 0, true},
      {"week loaded past window", Day(10), 500, Day(10), Day(2), Day(3), 100, false},
      {"week loaded, oldest after window", Day(10), 500, Day(10), Day(2.5), Day(2), 100, true},
      {"week loaded, newer scan exists", Day(12), 500, Day(10), Day(2), Day(5), 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewsList list;
    list.latestScan = c.latest;
    list.newestLocator = c.newest;
    list.oldestLocator = c.newest;
    list.newestScan = c.newestScan;
    list.oldestScan = c.oldestScan;
    list.windowStart = c.windowStart;
    list.continuationLocator = c.continuation;
    EXPECT_EQ(list.NeedsLoad(), c.expected);
  }
}

TEST(NewsListTest, LockRefusesASecondHoldAndClearResets) {
  NewsList list;
  EXPECT_TRUE(list.Lock());
  EXPECT_FALSE(list.Lock());
  list.Unlock();
  list.Unlock();  // not held: nothing happens
  EXPECT_TRUE(list.Lock());
  list.Unlock();

  list.entries.emplace_back("x", 1, 0, 1);
  list.devicesGraph = std::make_unique<GraphEngine>("Devices", 1);
  list.latestScan = Day(1);
  list.changed = false;
  list.Clear();
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.devicesGraph, nullptr);
  EXPECT_EQ(list.latestScan, 0u);
  EXPECT_TRUE(list.changed);
}

// A database with one history record per day; day 0 is the oldest.
class HistoryTest : public ::testing::Test {
 protected:
  void Write(int days, double lastDay, const std::string& text = "Scan cycle finished") {
    test::DatabaseBuilder b;
    for (int d = 0; d < days; ++d) {
      ScanHistoryRecord scan;
      scan.scanTime = Day(lastDay - (days - 1 - d));
      scan.users = static_cast<uint32_t>(10 + d);
      scan.devices = static_cast<uint32_t>(100 + d);
      scan.scanSeconds = static_cast<uint32_t>(30 + d);
      scan.news = {{kNewsInformation, text + " " + std::to_string(d)}, {kNewsError, "Problem on day " + std::to_string(d)}};
      b.history.push_back(scan);
    }
    b.settings.lastScanTimeTag = Day(lastDay);
    std::filesystem::remove(Path());
    ASSERT_EQ(b.Write(Path()), 1);
    engine_.Close(true);
    ASSERT_EQ(engine_.Open(Path().string(), false), 1);
    EngineDataStore s;
    engine_.ReadHeaderBlock(&s, sizeof s);
    newest_ = s.scanHistoryLocator;
    newestWords_ = s.scanHistoryWords;
  }
  std::filesystem::path Path() const { return folder_.Path() / "history.ydb"; }

  test::TempFolder folder_;
  YDB_DataBaseEngine engine_;
  uint64_t newest_ = 0;
  uint32_t newestWords_ = 0;
};

TEST_F(HistoryTest, LoadsAFewRecordsAtATimeUntilTheWindowStart) {
  Write(12, 20);
  NewsList list;
  list.SetLatestScan(Day(20));
  EXPECT_EQ(LoadHistory(list, engine_, newest_, newestWords_, 1), kHistoryStopped);
  EXPECT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.latestDevices, 111);
  EXPECT_EQ(list.latestUsers, 21);
  EXPECT_EQ(list.latestScanSeconds, 41);
  int calls = 0;
  int32_t rc = kHistoryStopped;
  while (list.NeedsLoad() && calls < 20) {
    rc = LoadHistory(list, engine_, newest_, newestWords_, 3);
    ++calls;
  }
  // Days 13 to 20 lie inside the window; the first record at or before
  // its start (day 12) is the last one read, and older ones never are.
  EXPECT_EQ(list.devicesGraph->Points().size(), 9u);
  EXPECT_EQ(list.entries.size(), 18u);
  EXPECT_EQ(list.oldestScan, Day(12));
  EXPECT_EQ(list.newestScan, Day(20));
  EXPECT_LE(calls, 4);
  EXPECT_NE(rc, kHistoryError);
  EXPECT_EQ(LoadHistory(list, engine_, newest_, newestWords_, 3), kHistoryNothingToLoad);
  // Points are sorted by time; the latest values are the newest record's.
  const auto& points = list.devicesGraph->Points();
  EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), GraphCoordinateLess));
  EXPECT_EQ(list.latestDevices, 111);
  EXPECT_EQ(list.entries[0].text, "Scan cycle finished 11");
  EXPECT_EQ(list.entries[0].kind, kNewsInformation);
  EXPECT_EQ(list.entries[0].time, Day(20));
  EXPECT_EQ(list.entries[1].number, 1);
}

TEST_F(HistoryTest, ANewerLastScanWidensTheWindowAndLoadsTheNewerRecords) {
  Write(3, 10);
  NewsList list;
  list.SetLatestScan(Day(10));
  while (list.NeedsLoad()) ASSERT_NE(LoadHistory(list, engine_, newest_, newestWords_, 3), kHistoryError);
  EXPECT_EQ(list.entries.size(), 6u);

  Write(5, 12);  // two more cycles
  list.SetLatestScan(Day(12));
  ASSERT_TRUE(list.NeedsLoad());
  for (int i = 0; i < 5 && list.NeedsLoad(); ++i) LoadHistory(list, engine_, newest_, newestWords_, 1);
  EXPECT_EQ(list.newestScan, Day(12));
  EXPECT_EQ(list.latestDevices, 104);
}

TEST_F(HistoryTest, ShortEntryTextsEndTheEntryWalk) {
  Write(1, 5, "tiny");  // "tiny 0" takes 2 words: below the 4-word minimum
  NewsList list;
  list.SetLatestScan(Day(5));
  LoadHistory(list, engine_, newest_, newestWords_, 3);
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.devicesGraph->Points().size(), 1u);
}

TEST_F(HistoryTest, OldRecordsAddNoPointsOnceTheGraphHoldsAThousand) {
  Write(12, 20);
  NewsList list;
  list.SetLatestScan(Day(20));
  list.windowStart = Day(0);  // a wide window: every record is wanted
  list.devicesGraph = std::make_unique<GraphEngine>("Devices", 1);
  for (int i = 0; i < 1000; ++i) list.devicesGraph->AddPoint(46000.0 + 30 + i * 1e-4, 1);
  while (list.NeedsLoad()) ASSERT_NE(LoadHistory(list, engine_, newest_, newestWords_, 3), kHistoryError);
  EXPECT_EQ(list.entries.size(), 24u);
  // Only the records after the cutoff (a week before day 20) added points.
  EXPECT_EQ(list.devicesGraph->Points().size(), 1000u + 7u);
}

TEST_F(HistoryTest, DamagedSizesAndLocatorsEndTheLoad) {
  Write(3, 10);
  struct Case {
    uint64_t locator;
    uint32_t words;
  };
  const Case cases[] = {{newest_, 0xFFFFFFFFu}, {newest_, 2}, {newest_ | (1ull << 56), newestWords_},
                        {12345, newestWords_}};
  for (const Case& c : cases) {
    NewsList list;
    list.SetLatestScan(Day(10));
    for (int i = 0; i < 10 && list.NeedsLoad(); ++i) {
      EXPECT_NE(LoadHistory(list, engine_, c.locator, c.words, 3), kHistoryError);
    }
    EXPECT_FALSE(list.NeedsLoad());
  }
}

TEST_F(HistoryTest, AnErrorRaisedWhileLoadingKeepsItsTextAndPausesTheLoad) {
  Write(3, 10);
  auto files = std::make_shared<test::ReadHookFileSystem>();
  YDB_DataBaseEngine engine(files);
  ASSERT_EQ(engine.Open(Path().string(), false), 1);
  files->SetHook([] { throw std::runtime_error("the share went away"); });
  NewsList list;
  list.SetLatestScan(Day(10));
  EXPECT_EQ(LoadHistory(list, engine, newest_, newestWords_, 3), kHistoryError);
  EXPECT_NE(list.lastFailure.Text().find("loading the scan history: the share went away"), std::string::npos)
      << list.lastFailure.Text();
  EXPECT_FALSE(list.NeedsLoad());  // not read again on every pass

  // A moved window loads again, and a good load forgets the failure.
  files->SetHook(nullptr);
  list.SetLatestScan(Day(10));
  EXPECT_NE(LoadHistory(list, engine, newest_, newestWords_, 3), kHistoryError);
  EXPECT_TRUE(list.lastFailure.IsOk());
  EXPECT_EQ(list.entries.size(), 6u);
  engine.Close(true);
}

}  // namespace
}  // namespace qv
