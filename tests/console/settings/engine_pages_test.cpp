// The engine option pages and the discovery page on a mounted database:
// what they show of the settings block and the service settings, the bytes
// their commit records carry, the service settings' write, and the status
// when a write was refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/model/commit_payload_decoder.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/settings/registry_server.h"
#include "console/settings/advanced_options_page.h"
#include "console/settings/discovery_page.h"
#include "console/settings/engine_settings_page.h"
#include "console/settings/log_settings_page.h"
#include "console/settings/settings_channels.h"
#include "console/tools/service_settings_access.h"
#include "tests/console/tools/tools_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv {
namespace {

class EnginePagesTest : public test::ToolsFixture {
 protected:
  // A console that may change the database: mounted, service settings read.
  void MountAllowed() {
    MountDatabase();
    LoadServiceSettings();
    ASSERT_FALSE(settings->IsChangeDenied());
  }
  EngineDataStore& Store() { return Model().store; }
  ServiceSettings& Service() { return ServiceSettingsServer(*settings)->Settings(); }
  std::vector<uint8_t> Section(const EngineSection& section) {
    const auto* block = reinterpret_cast<const uint8_t*>(&Store());
    return {block + section.offset, block + section.offset + section.size};
  }
  std::vector<std::string> CommitKinds() {
    std::vector<std::string> kinds;
    for (const test::CommitSeen& seen : Commits()) kinds.push_back(seen.kind);
    return kinds;
  }
};

TEST_F(EnginePagesTest, AdvancedOptionsCommitTheWholeEngineSectionAndWriteTheServiceSettings) {
  MountAllowed();
  Store().engineOptions = kEngineOptionPreferIPv4 | kEngineOptionMonitorUserSessions | kEngineOptionEventFile;
  Store().restrictionWord = 0x5A5A;  // another page's field in the range rides along
  AdvancedOptionsPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  EXPECT_EQ(page.Value("PreferIPv6"), "0");  // bit 7 set: IPv4 preferred
  EXPECT_EQ(page.Value("Engine_UserSession"), "0");
  EXPECT_EQ(page.State(*settings).enabled, true);

  for (const auto& [control, value] : std::vector<std::pair<std::string, std::string>>{{"CPU_Threads", "8"},
                                                                                       {"ICMP_Timeout", "700"},
                                                                                       {"ICMP_RetryPC", "3"},
                                                                                       {"ICMP_RetryNet", "5"},
                                                                                       {"PreferIPv6", "1"},
                                                                                       {"Engine_UserSession", "1"},
                                                                                       {"WorkerTime", "120"},
                                                                                       {"IgnoreGhost", "0"}}) {
    ASSERT_TRUE(page.Set(control, value)) << control;
  }
  page.Apply(channels);
  EXPECT_EQ(channels.Result().StatusText(), "Data saved");
  EXPECT_EQ(Store().workerThreadLimit, 8u);
  EXPECT_EQ(Store().probeTimeoutMs, 700u);
  EXPECT_EQ(Store().pingRetriesComputers, 3);
  EXPECT_EQ(Store().pingRetriesNetworkDevices, 5);
  EXPECT_EQ(Store().engineOptions & kEngineOptionPreferIPv4, 0u);
  EXPECT_EQ(Store().engineOptions & kEngineOptionMonitorUserSessions, 0u) << "always stored cleared";
  EXPECT_EQ(Store().engineOptions & kEngineOptionIgnoreGhostUsers, 0u);
  EXPECT_NE(Store().engineOptions & kEngineOptionEventFile, 0u) << "another page's bit stays";
  EXPECT_EQ(Service().workerTimeSec, 120);
  EXPECT_EQ(channels.Result().registry, 1);

  const std::vector<test::CommitSeen> commits = Commits();
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].kind, "_Engine");
  EXPECT_EQ(commits[0].payload, Section(kEngineSection)) << "bytes 8-71 of the block, exactly";

  page.Load(channels);
  EXPECT_EQ(page.Value("Engine_UserSession"), "0");
  EXPECT_EQ(page.Value("PreferIPv6"), "1");
}

TEST_F(EnginePagesTest, AdvancedOptionsKeepTheStoredErrorReportSwitch) {
  MountAllowed();
  Service().kxoEnable = false;  // the online page switched it off
  AdvancedOptionsPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  page.Apply(channels);
  EXPECT_FALSE(Service().kxoEnable);
}

TEST_F(EnginePagesTest, TheLogPageGreysItsDependantsAtOnceAndStoresWhatItShows) {
  MountAllowed();
  Store().engineOptions |= kEngineOptionServiceLog | kEngineOptionLogTimeStamps;
  Store().logLevel = 6;
  LogSettingsPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  EXPECT_TRUE(page.Control("Log_Level")->enabled);
  ASSERT_TRUE(page.Set("Log_File", "0", &channels));
  EXPECT_FALSE(page.Control("Log_Level")->enabled);
  EXPECT_FALSE(page.Control("Log_AddTime")->enabled);
  ASSERT_TRUE(page.Set("Log_Event", "0", &channels));
  EXPECT_FALSE(page.Control("PerDeviceLog")->enabled);
  page.Apply(channels);
  EXPECT_EQ(Store().engineOptions & kEngineOptionServiceLog, 0u);
  EXPECT_NE(Store().engineOptions & kEngineOptionLogTimeStamps, 0u);
  EXPECT_EQ(Store().logLevel, 6);

  EXPECT_TRUE(page.Press("JvImgBtn2", channels));
  EXPECT_TRUE(page.Press("JvImgBtn3", channels));
  EXPECT_EQ(channels.Result().orders, (std::vector<SettingsOrder>{{0, 20, 0}, {0, 21, 0}}));
}

TEST_F(EnginePagesTest, TheSettingsPageKeepsAStoredZeroLoginAndBroadcastsTheChange) {
  MountAllowed();
  Store().defaultLoginId = 0;
  Store().idleMinutes = 9;
  EngineSettingsPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  const SettingsControl* connect = page.Control("EngineConnect");
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(connect->choices, (std::vector<std::string>{"[Service settings]", "None (Run as)"}));
  EXPECT_EQ(connect->value, "0");
  EXPECT_EQ(page.Value("Scan_Sleep"), "9");
  page.Apply(channels);
  EXPECT_EQ(Store().defaultLoginId, 0) << "an unchanged page keeps 0";
  EXPECT_EQ(channels.Result().orders, (std::vector<SettingsOrder>{{0, 32766, 0}}));

  ASSERT_TRUE(page.Set("EngineConnect", "1"));
  ASSERT_TRUE(page.Set("EngineTimeOut", "30"));
  page.Apply(channels);
  EXPECT_EQ(Store().defaultLoginId, 0x1000000);
  EXPECT_EQ(Service().engineTimeOut, 30);

  SettingsChannels hidden(*settings, false);
  page.Apply(hidden);
  EXPECT_TRUE(hidden.Result().orders.empty()) << "the hidden instance posts nothing";
}

// Two settings windows (two consoles) loaded before either applied, each
// changing another setting of the "_Engine" section: each record marks what
// its page changed; a page writes back the other's setting as it read it
// without undoing it, in the model and after a mount that applies the
// pending records.
TEST_F(EnginePagesTest, TwoPagesChangingDifferentSettingsOfTheSectionKeepBoth) {
  MountAllowed();
  Store().idleMinutes = 9;
  Store().engineOptions &= ~kEngineOptionTrendInformation;
  EngineSettingsPage first;
  EngineSettingsPage second;
  SettingsChannels channels(*settings, true);
  first.Load(channels);
  second.Load(channels);
  ASSERT_TRUE(first.Set("Scan_Sleep", "20"));
  first.Apply(channels);
  ASSERT_TRUE(second.Set("Statistics", "1"));
  second.Apply(channels);
  EXPECT_EQ(channels.Result().StatusText(), "Data saved");
  const std::vector<test::CommitSeen> commits = Commits();
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].Changed(), "idleMinutes");
  EXPECT_EQ(commits[1].Changed(), "engineOptions&0x00000400");
  const auto both = [&](const char* where) {
    EXPECT_EQ(Store().idleMinutes, 20u) << where;
    EXPECT_NE(Store().engineOptions & kEngineOptionTrendInformation, 0u) << where;
  };
  both("in the model");
  MountAgain();
  both("after a mount that applied the commit file");
}

TEST_F(EnginePagesTest, ADeniedServiceSettingsWriteIsNeverDataSaved) {
  // Service settings never read: the page is disabled, and an Apply made
  // anyway (the hidden instance) says what was not saved.
  MountDatabase();
  ASSERT_TRUE(settings->IsChangeDenied());
  LogSettingsPage page;
  SettingsChannels channels(*settings, false);
  EXPECT_EQ(page.State(*settings).enabled, false);
  EXPECT_EQ(page.State(*settings).applyVisible, false);
  EXPECT_EQ(page.State(*settings).readOnlyMark, true);
  page.Load(channels);
  page.Apply(channels);
  EXPECT_FALSE(channels.Result().registry.has_value());
  EXPECT_EQ(channels.Result().StatusText(), "Not saved: service settings: this console may not change the database");
}

TEST_F(EnginePagesTest, ACommitTheWriterRefusesIsNeverDataSaved) {
  // This console may not commit: the page says why, and is the one place
  // it is said.
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;
  MountDatabase();
  DiscoveryPage discovery;
  SettingsChannels refused(*settings, true);
  discovery.Load(refused);
  discovery.Apply(refused);
  ASSERT_EQ(refused.Result().commits.size(), 2u);
  EXPECT_EQ(refused.Result().commits[0].result, -4);
  EXPECT_EQ(refused.Result().StatusText(), "Not saved: _Engine: the write-access list of the database does not let '" +
                                               settings->Model()->senderName + "' commit");
  EXPECT_TRUE(settings->TakeCommitErrors().empty()) << "said a second time by the main window";
}

// The fault: a page applied after the database was moved away said
// "Not saved: _Engine: error -5", and the main window the reason in a
// second box. The page's one box says the reason.
TEST_F(EnginePagesTest, ACommitForAMovedDatabaseSaysWhyOnce) {
  MountAllowed();
  std::filesystem::rename(Db(), home.Path() / "moved.ydb");
  DiscoveryPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  page.Apply(channels);
  ASSERT_FALSE(channels.Result().commits.empty());
  EXPECT_EQ(channels.Result().commits[0].result, kCommitDatabaseGone);
  const std::string text = channels.Result().StatusText();
  EXPECT_NE(text.find("The database was moved away: '" + Db() + "'"), std::string::npos) << text;
  EXPECT_EQ(text.find("error -5"), std::string::npos) << text;
  EXPECT_TRUE(settings->TakeCommitErrors().empty()) << "said a second time by the main window";
}

TEST_F(EnginePagesTest, DiscoveryShowsAndStoresTheListBitsAndTheRediscoveryByte) {
  MountAllowed();
  Store().discoveryOptions = kDiscoveryNetworkDeviceLists | 0x10000;  // a bit no box shows
  Store().rediscoverMinutes = 0;
  DiscoveryPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  EXPECT_EQ(page.Value("Discover_NetworkList"), "1");
  EXPECT_EQ(page.Value("Discover_PCList"), "0");
  EXPECT_EQ(page.Value("AutoRediscover"), "0");
  EXPECT_EQ(page.Value("RediscoverMinutes"), "60");
  EXPECT_FALSE(page.Control("AutoRediscover")->enabled) << "Windows network discovery is off";
  page.Apply(channels);
  EXPECT_EQ(Store().discoveryOptions, kDiscoveryNetworkDeviceLists | 0x10000u);
  EXPECT_EQ(CommitKinds(), (std::vector<std::string>{"_Engine", "_EngineC"}));
  EXPECT_EQ(Commits()[1].payload, Section(kEngineSection3));

  ASSERT_TRUE(page.Set("Discover_Win", "1", &channels));
  ASSERT_TRUE(page.Set("AutoRediscover", "1", &channels));
  EXPECT_TRUE(page.Control("RediscoverMinutes")->enabled);
  ASSERT_TRUE(page.Set("RediscoverMinutes", "15", &channels));
  ASSERT_TRUE(page.Set("Discover_Win", "0", &channels));
  EXPECT_FALSE(page.Control("RediscoverMinutes")->enabled);
  page.Apply(channels);
  EXPECT_EQ(Store().rediscoverMinutes, 15) << "a set but greyed box still stores the minutes";
  EXPECT_EQ(channels.Result().registryAsked, false) << "nothing of this page goes to the registry";
}

// What qvdiag commit-list --decode shows of the records the pages write.
TEST_F(EnginePagesTest, TheEngineRecordsThePagesWriteDecodeFieldByField) {
  MountAllowed();
  Store().discoveryOptions = 0;
  Store().restrictionWord = 0x80;
  DiscoveryPage discovery;
  SettingsChannels channels(*settings, true);
  discovery.Load(channels);
  ASSERT_TRUE(discovery.Set("Discover_NetworkList", "1", &channels));
  ASSERT_TRUE(discovery.Set("AutoRediscover", "1", &channels));
  ASSERT_TRUE(discovery.Set("Discover_Win", "1", &channels));
  ASSERT_TRUE(discovery.Set("RediscoverMinutes", "45", &channels));
  discovery.Apply(channels);
  AdvancedOptionsPage advanced;
  advanced.Load(channels);
  ASSERT_TRUE(advanced.Set("CPU_Threads", "8", &channels));
  ASSERT_TRUE(advanced.Set("ICMP_Timeout", "700", &channels));
  channels.Reset();
  advanced.Apply(channels);
  ASSERT_EQ(CommitKinds(), (std::vector<std::string>{"_Engine", "_EngineC", "_Engine"}));

  auto decoded = [](const test::CommitSeen& seen) {
    std::vector<std::string> fields;
    for (const CommitPayloadField& field : DecodeCommitPayload(seen.kind, seen.payload)) {
      fields.push_back(field.name + "=" + field.value);
    }
    return fields;
  };
  auto has = [](const std::vector<std::string>& fields, const std::string& field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
  };
  const std::vector<std::string> discoveryFields = decoded(Commits()[0]);
  EXPECT_TRUE(has(discoveryFields, "discoveryOptions=0x00000041")) << "Windows network and network lists";
  EXPECT_TRUE(has(discoveryFields, "restrictionWord=0x00000080")) << "another page's field rides along";
  EXPECT_TRUE(has(decoded(Commits()[1]), "rediscoverMinutes=45"));
  const std::vector<std::string> advancedFields = decoded(Commits()[2]);
  EXPECT_TRUE(has(advancedFields, "workerThreadLimit=8"));
  EXPECT_TRUE(has(advancedFields, "probeTimeoutMs=700"));

  Store().reminderHourByte = 0xE5;
  const std::vector<CommitPayloadField> engineB = DecodeCommitPayload("_EngineB", Section(kEngineSection2));
  ASSERT_EQ(engineB.size(), 3u);
  EXPECT_EQ(engineB[1].name + "=" + engineB[1].value, "reminderHour=5");
  EXPECT_EQ(engineB[2].name + "=" + engineB[2].value, "reminderHourByte=0xE5");
}

TEST_F(EnginePagesTest, DiscoveryOpensTheHostsFileTheEngineReadsAndBrowsesTheDatabaseFolder) {
  MountAllowed();
  const std::string hosts = (folder.Path() / "hosts").string();
  ::setenv("QUORVANTIS_HOSTS_FILE", hosts.c_str(), 1);
  test::RecordingShell shell;
  ConsoleServices services;
  services.shell = &shell;
  DiscoveryPage page;
  SettingsChannels channels(*settings, true, &services);
  page.Load(channels);
  EXPECT_TRUE(page.Press("OpenHOSTS", channels));
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  EXPECT_EQ(channels.Result().status, "Opened: " + hosts);
  EXPECT_TRUE(page.Press("JvImgBtn1", channels));
  ASSERT_EQ(shell.opened.size(), 2u);
  EXPECT_EQ(shell.opened[0], hosts);
  EXPECT_EQ(shell.opened[1], home.Path().string() + "/");
  EXPECT_EQ(channels.Result().status, "Exploring: \"" + home.Path().string() + "/\"");
}

TEST(DesktopFolderAddress, ASharePathBecomesAnSmbAddressAndAnyOtherFolderStays) {
  EXPECT_EQ(DesktopFolderAddress("\\\\srv\\c$\\data\\"), "smb://srv/c$/data/");
  EXPECT_EQ(DesktopFolderAddress("/srv/quorvantis/"), "/srv/quorvantis/");
  EXPECT_EQ(DesktopFolderAddress("c:\\data\\"), "c:\\data\\");
}

}  // namespace
}  // namespace qv
