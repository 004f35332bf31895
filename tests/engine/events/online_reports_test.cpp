#include "engine/events/online_reports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/http_test_server.h"
#include "tests/support/model_nodes.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(EncodeUrlTextTest, EncodesEverythingButTheUnreservedCharacters) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"plain-Text_1.0~", "plain-Text_1.0~"},
      {"a b", "a%20b"},
      {"[x](y)", "%5Bx%5D%28y%29"},
      {"'\"", "%27%22"},
      {"a&b=c", "a%26b%3Dc"},  // cannot add a parameter
      {"100%", "100%25"},
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeUrlText(c.text), c.encoded) << c.text;
}

class OnlineReportsTest : public EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    server_.Route("/data/sync.asp", {200, "<html>thanks</html>"});
    server_.Route("/data/bug.asp", {200, "ok"});
    ASSERT_TRUE(server_.Start());
    engine_ = std::make_unique<ScanningEngine>(EngineSetup());
    engine_->Model().store.logLevel = 9;
    engine_->Model().store.engineOptions = kEngineOptionServiceLog;
  }
  ServiceSettings& Settings() { return engine_->Settings().Settings(); }

  HttpTestServer server_;
  std::unique_ptr<ScanningEngine> engine_;
};

TEST_F(OnlineReportsTest, NothingIsSentByDefault) {
  const DateTime before = Settings().kxoSyncDate;
  EXPECT_TRUE(Settings().kxoSyncUrl.empty());
  EXPECT_TRUE(Settings().kxoErrorUrl.empty());
  EXPECT_EQ(SendUsageReport(*engine_, 7), 0);
  EXPECT_EQ(ReportToOnlineService(*engine_, "9E850", "broken", "7", 0), 0);
  EXPECT_EQ(Settings().kxoSyncDate.Value(), before.Value());
  // Flags off with an address set: nothing either.
  Settings().kxoSyncUrl = server_.Url("/data/sync.asp?");
  Settings().kxoErrorUrl = server_.Url("/data/bug.asp?");
  Settings().kxoAllowSync = false;
  Settings().kxoEnable = false;
  EXPECT_EQ(SendUsageReport(*engine_, 7), 0);
  EXPECT_EQ(SendErrorReport(*engine_, "c", "m", 0, "7"), 0);
  EXPECT_EQ(Settings().kxoSyncDate.Value(), before.Value());
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(OnlineReportsTest, TheUsageReportCarriesTheKeysInOrderAndMovesTheSyncDate) {
  // A locale with "," as decimal mark must not change the numbers.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EngineData& model = engine_->Model();
  model.store.scansPerformed = 12;
  model.store.firstScan = 46000.5;
  model.store.lastScanEngine = 46010.25;
  model.store.devicesScanned = 99;
  model.store.discoveryOptions = 0xFFDF;
  model.store.hostServerCode = 3;
  model.store.monitorCount = 4;
  model.store.responseCount = 5;
  model.store.activeMonitorCount = 6;
  model.store.accumulatedDowntime = 600;
  for (uint32_t id = 1; id <= 3; ++id) model.AppendNode(MakeNode(1, id, ("pc" + std::to_string(id)).c_str(), -1));
  model.FirstDevice()->Next()->flags |= kDdDeleted;
  model.AppendNode(MakeNode(0, 10, "alice", -1));
  Settings().kxoSyncUrl = server_.Url("/data/sync.asp?");
  Settings().clientBuild = 250;
  Settings().kxoSyncDate = DateTime(DateTime::Now().Value() - 7.5);

  EXPECT_EQ(SendUsageReport(*engine_, 123456789012345ull), 1);
  if (previous != nullptr) std::setlocale(LC_NUMERIC, "C");
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0],
            "/data/sync.asp?app=Quorvantis&build=257&clientbuild=250&scans=12&firstscan=46000.5&lastscan=46010.25"
            "&scanneddevices=99&discovery=65503&hostserver=3&devices=2&users=1&domains=" +
                std::to_string(CountDomains(model)) +
                "&monitors=4&responses=5&monitorsactive=6&downtime=600&dbid=123456789012345&kxsoftwareonline=1");
  EXPECT_EQ(engine_->LastReportUrl(), server_.Url(server_.Requests()[0]));
  EXPECT_NEAR(Settings().kxoSyncDate.Value(), DateTime::Now().Value(), 0.01);
  EXPECT_EQ(ReadFile(Folder() + "sync.html"), "<html>thanks</html>");
  EXPECT_FALSE(std::filesystem::exists(Folder() + "sync.asp"));
  // Not due again within the interval.
  EXPECT_EQ(SendUsageReport(*engine_, 1), 0);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(OnlineReportsTest, AFailedUsageReportStillMovesTheSyncDateAndKeepsTheOldAnswer) {
  std::ofstream(Folder() + "sync.html") << "earlier";
  Settings().kxoSyncUrl = server_.Url("/data/missing.asp?");
  Settings().kxoSyncDate = DateTime(DateTime::Now().Value() - 30);
  EXPECT_EQ(SendUsageReport(*engine_, 1), -1);
  EXPECT_NEAR(Settings().kxoSyncDate.Value(), DateTime::Now().Value(), 0.01);
  EXPECT_EQ(ReadFile(Folder() + "sync.html"), "earlier");
  // A 7-day-old report is not yet due: more than 7 days must have passed.
  Settings().kxoSyncDate = DateTime(DateTime::Now().Value() - 6.99);
  EXPECT_EQ(SendUsageReport(*engine_, 1), 0);
}

TEST_F(OnlineReportsTest, TheErrorReportEncodesEachValueAndIsLogged) {
  Settings().kxoErrorUrl = server_.Url("/data/bug.asp?");
  engine_->Model().store.hostServerCode = 2;
  EXPECT_EQ(ReportToOnlineService(*engine_, "9E850 [2026-12-15]", "disk full & more=yes (50%)", "77", 300), 1);
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0],
            "/data/bug.asp?kxsoftwareonline=1&bughost=Quorvantis&build=257&code=9E850%20%5B2026-12-15%5D&lapse=300"
            "&dbid=77&message=disk%20full%20%26%20more%3Dyes%20%2850%25%29&hostserver=2");
  const std::string log = ReadFile(LogPath());
  EXPECT_THAT(log, HasSubstr("KXO Sync (" + Settings().kxoErrorUrl + ")."));
  EXPECT_THAT(log, HasSubstr("KXO Sync status: 1"));
  Settings().kxoErrorUrl = server_.Url("/nothing?");
  EXPECT_EQ(ReportToOnlineService(*engine_, "c", "m", "1", 0), -1);
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("KXO Sync status: -1"));
}

}  // namespace
}  // namespace qv::test
