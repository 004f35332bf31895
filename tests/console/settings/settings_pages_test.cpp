#include "console/settings/settings_pages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/settings/settings_channels.h"
#include "console/settings/user_interface_page.h"
#include "tests/console/settings/settings_fixture.h"

namespace qv {
namespace {

class SettingsPagesTest : public ::testing::Test, protected test::SettingsFixture {};

TEST_F(SettingsPagesTest, TheTableMakesEveryPageByItsTagAndNoneForAnUnknownTag) {
  std::set<int32_t> tags;
  for (const SettingsPageEntry& entry : SettingsPageTable()) {
    EXPECT_TRUE(tags.insert(entry.tag).second) << "tag " << entry.tag << " twice";
    const std::unique_ptr<SettingsPage> page = MakeSettingsPage(entry.tag);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Tag(), entry.tag);
    EXPECT_FALSE(page->Loaded());
    std::set<std::string> names;
    for (const SettingsControl& control : page->Controls()) {
      EXPECT_TRUE(names.insert(control.name).second) << entry.tag << ": control " << control.name << " twice";
    }
  }
  EXPECT_EQ(MakeSettingsPages().size(), SettingsPageTable().size());
  EXPECT_EQ(MakeSettingsPage(4711), nullptr);
  EXPECT_EQ(MakeSettingsPage(1308),
            nullptr);  // "Add Devices" selects another page, it is none
}

// The framed boxes the engine pages group their controls in, and the notes
// they show beside them.
TEST_F(SettingsPagesTest, EnginePagesNameTheirBoxesAndNotes) {
  struct Case {
    int32_t tag;
    const char* control;
    const char* box;
  };
  const Case boxes[] = {
      {301, "Scan_Sleep", "Scan interval"},
      {301, "EngineConnect", "Connect as (Default login credentials on remote devices)"},
      {301, "EngineTimeOut", "Watchdog"},
      {303, "ICMP_Timeout", "TCP and Ping settings"},
      {303, "ICMP_RetryNet", "Retries"},
      {303, "ICMP_RetryPC", "Retries"},
      {303, "CPU_Threads", "Worker threads"},
      {307, "Log_Level", "Service log"},
      {307, "PerDeviceLog", "Event logs"},
      {309, "Discover_Win", "Discovery methods"},
      {309, "AlwaysScan", "Discovery methods"},
      {203, "DB_MainDir", "Database files"},
      {203, "DB_BackupDir", ""},
  };
  for (const Case& c : boxes) {
    const std::unique_ptr<SettingsPage> page = MakeSettingsPage(c.tag);
    ASSERT_NE(page, nullptr) << c.tag;
    const SettingsControl* control = page->Control(c.control);
    ASSERT_NE(control, nullptr) << c.control;
    EXPECT_EQ(control->box, c.box) << c.control;
  }
  const std::pair<int32_t, const char*> notes[] = {
      {301, "This will apply to all domains, unless another login is specified for the domain."},
      {203, "Backup is highly recommended unless a 3rd party backup solution is used"},
  };
  for (const auto& [tag, text] : notes) {
    const std::unique_ptr<SettingsPage> page = MakeSettingsPage(tag);
    bool shown = false;
    for (const SettingsControl& control : page->Controls()) {
      shown = shown || (control.kind == SettingsControlKind::kLabel && control.value == text && control.visible);
    }
    EXPECT_TRUE(shown) << tag << ": " << text;
  }
}

TEST_F(SettingsPagesTest, SetTakesOnlyValuesThatFitTheControl) {
  UserInterfacePage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  struct Case {
    const char* control;
    const char* value;
    bool taken;
  };
  const Case cases[] = {
      {"Days_Show", "1", true},        {"Days_Show", "65536", true},      {"Days_Show", "0", false},
      {"Days_Show", "65537", false},   {"Days_Show", "12a", false},       {"Days_Show", "", false},
      {"ShowDetails", "1", true},      {"ShowDetails", "2", false},       {"ShowDetails", "yes", false},
      {"BackColor", "0x00FF00", true}, {"BackColor", "0x1000000", false}, {"BackColor", "green", false},
      {"NoSuchControl", "1", false},
  };
  for (const Case& c : cases) {
    const std::string before = page.Value(c.control);
    EXPECT_EQ(page.Set(c.control, c.value), c.taken) << c.control << "=" << c.value;
    EXPECT_EQ(page.Value(c.control), c.taken ? std::string(c.value) : before) << c.control << "=" << c.value;
  }
}

TEST_F(SettingsPagesTest, UserInterfaceLoadsAndAppliesTheConsoleValuesAndAsksTheListsAgain) {
  settings->showHint = false;
  settings->timelineDays = 30;
  settings->filterActiveColor = 0x123456;
  UserInterfacePage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  EXPECT_EQ(page.Value("Cli_UseBalloonTip"), "1");  // the box shows the negation
  EXPECT_EQ(page.Value("Days_Show"), "30");
  EXPECT_EQ(page.Value("BackColor"), "0x123456");
  EXPECT_EQ(page.State(*settings).applyVisible, true);
  EXPECT_EQ(page.State(*settings).readOnlyMark, false);

  ASSERT_TRUE(page.Set("Cli_UseBalloonTip", "0"));
  ASSERT_TRUE(page.Set("Main_TimelineDays", "7"));
  ASSERT_TRUE(page.Set("ShowServerBold", "1"));
  page.Apply(channels);
  EXPECT_TRUE(settings->showHint);
  EXPECT_EQ(settings->informationDays, 7);
  EXPECT_TRUE(settings->highlightServers);
  EXPECT_EQ(channels.Result().orders, (std::vector<SettingsOrder>{{0, 18, 0}}));
  EXPECT_EQ(channels.Result().StatusText(), "Data saved");

  // Saved for the next console: a fresh settings object reads them back.
  ClientSetupData reread(nullptr, options);
  reread.LoadSettings();
  EXPECT_TRUE(reread.showHint);
  EXPECT_EQ(reread.informationDays, 7);
  EXPECT_EQ(reread.filterActiveColor, 0x123456);
}

TEST_F(SettingsPagesTest, AHiddenInstancePostsNothingAndAnUnloadedPageWritesNothing) {
  UserInterfacePage hidden;
  SettingsChannels quiet(*settings, false);
  hidden.Load(quiet);
  hidden.Apply(quiet);
  EXPECT_TRUE(quiet.Result().orders.empty());
  EXPECT_TRUE(quiet.Result().Saved());

  settings->informationDays = 5;
  UserInterfacePage unloaded;
  SettingsChannels channels(*settings, true);
  unloaded.Apply(channels);
  EXPECT_FALSE(channels.Result().Saved());
  EXPECT_EQ(channels.Result().refused, "The page was not loaded");
  EXPECT_EQ(channels.Result().StatusText(), "");
  EXPECT_TRUE(channels.Result().orders.empty());
  EXPECT_EQ(settings->informationDays,
            5);  // the control's default 1 was not stored
}

TEST_F(SettingsPagesTest, AConsoleSaveThatFailsIsNotReportedAsSaved) {
  // The store's root is a file: the console key cannot be created.
  std::ofstream(folder.Path() / "not-a-folder") << "x";
  options.registryRoot = folder.Path() / "not-a-folder";
  ClientSetupData blocked(nullptr, options);
  UserInterfacePage page;
  SettingsChannels channels(blocked, true);
  page.Load(channels);
  page.Apply(channels);
  EXPECT_FALSE(channels.Result().Saved());
  EXPECT_EQ(channels.Result().StatusText(), "Not saved: the console settings could not be opened");
}

TEST_F(SettingsPagesTest, TheColourPanelOpensThePickerAtItsColourAndTakesTheChoice) {
  UserInterfacePage page;
  SettingsChannels channels(*settings, true, &services);
  settings->filterActiveColor = 0x0000FF;  // red in 0x00BBGGRR
  page.Load(channels);
  colours.answer = RichColour{0, 0, 255};
  EXPECT_TRUE(page.Press("BackColor", channels));
  ASSERT_EQ(colours.asked.size(), 1u);
  EXPECT_EQ(colours.asked[0].initial, (RichColour{255, 0, 0}));
  EXPECT_EQ(page.Value("BackColor"), "0xFF0000");
  colours.answer.reset();
  EXPECT_TRUE(page.Press("BackColor", channels));
  EXPECT_EQ(page.Value("BackColor"), "0xFF0000");  // cancelled: unchanged
  EXPECT_FALSE(page.Press("Detect", channels));
}

}  // namespace
}  // namespace qv
