// The console's own page "Behavior": the autostart entry, the tray order
// and "Detect", which reads the database location from another machine's
// service settings (a second registry store named in registry-machines.conf).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/settings/behavior_page.h"
#include "console/settings/settings_channels.h"
#include "platform/registry.h"
#include "tests/console/settings/settings_fixture.h"
#include "tests/support/file_contents.h"

namespace qv {
namespace {

class BehaviorPageTest : public ::testing::Test, protected test::SettingsFixture {
 protected:
  BehaviorPageTest() {
    previousConfig_ =
        std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", (folder.Path() / "config").c_str(), 1);
    settings->programFolder = "/opt/quor vantis";
  }
  ~BehaviorPageTest() override {
    if (previousConfig_) {
      ::setenv("XDG_CONFIG_HOME", previousConfig_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  // The service settings of machine `machine` in a store of its own.
  void StoreOn(const std::string& machine, std::optional<std::string> dir, std::optional<std::string> name) {
    const std::filesystem::path root = folder.Path() / ("store-" + machine);
    std::filesystem::create_directories(root);
    std::ofstream(home.Path() / "registry-machines.conf", std::ios::app) << machine << " " << root.string() << "\n";
    Registry registry(root);
    ASSERT_TRUE(registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true));
    if (dir) {
      ASSERT_TRUE(registry.WriteString("DatabaseDir", *dir).Ok());
    }
    if (name) {
      ASSERT_TRUE(registry.WriteString("DatabaseName", *name).Ok());
    }
  }

 private:
  std::optional<std::string> previousConfig_;
};

TEST_F(BehaviorPageTest, StartAtLoginWritesTheAutostartEntryAndClearingItRemovesIt) {
  const std::filesystem::path entry = folder.Path() / "config" / "autostart" / "vandrel.desktop";
  EXPECT_EQ(AutostartFile(), entry);
  BehaviorPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  EXPECT_EQ(page.Value("Cli_StartWithWin"), "0");
  ASSERT_TRUE(page.Set("Cli_StartWithWin", "1", &channels));
  page.Apply(channels);
  EXPECT_EQ(channels.Result().StatusText(), "Data saved");
  const std::string text = test::ReadFile(entry);
  EXPECT_NE(text.find("Exec=\"/opt/quor vantis/vandrel\"\n"), std::string::npos) << text;

  BehaviorPage again;
  again.Load(channels);
  EXPECT_EQ(again.Value("Cli_StartWithWin"), "1") << "the box shows whether the entry exists";
  ASSERT_TRUE(again.Set("Cli_StartWithWin", "0"));
  channels.Reset();
  again.Apply(channels);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(channels.Result().files, std::vector<std::filesystem::path>{entry});
}

TEST_F(BehaviorPageTest, ClearingTheTrayBoxAsksAtOnceAndGreysTheTrayBoxes) {
  BehaviorPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  EXPECT_EQ(channels.Result().orders, (std::vector<SettingsOrder>{{0, 9001, 0}})) << "every showing asks";
  ASSERT_TRUE(page.Set("Cli_ShowTray", "0", &channels));
  EXPECT_EQ(channels.Result().orders.back(), (SettingsOrder{0, 9001, 2}));
  for (const char* box : {"Cli_MinToTray", "Cli_ShowBalloon", "Cli_WarnEvent"}) {
    EXPECT_FALSE(page.Control(box)->enabled) << box;
  }
  EXPECT_TRUE(settings->enableTray) << "the setting changes only with Apply";
  page.Apply(channels);
  EXPECT_FALSE(settings->enableTray);
}

TEST_F(BehaviorPageTest, DetectReadsTheServersLocationAndRefusesWhatItCannotReach) {
  StoreOn("srv", "d:\\data\\", "store");
  StoreOn("linuxbox", "/srv/Quorvantis/", "net");
  StoreOn("empty", std::nullopt, "net");
  StoreOn("shared", "\\\\other\\c$\\data\\", "net");
  StoreOn("odd", "data\\", "net");
  // A server whose store is configured but holds no service settings.
  std::filesystem::create_directories(folder.Path() / "store-bare");
  std::ofstream(home.Path() / "registry-machines.conf", std::ios::app)
      << "bare " << (folder.Path() / "store-bare").string() << "\n";
  struct Case {
    const char* server;
    const char* path;
    const char* message;  // the box's text begins so
  } cases[] = {
      {"srv", "\\\\srv\\d$\\data\\store.ydb", nullptr},
      {"linuxbox", "/srv/Quorvantis/net.ydb", nullptr},
      {"empty", "before", "Could not locate database"},
      {"shared", "before", "Server redirection not allowed"},
      {"odd", "before", "Registry setting on remote server corrupt"},
      {"unknown", "before", "Could not locate database: the registry of \"unknown\" is not reachable: no folder "
                            "configured for it"},
      {"bare", "before", "Could not locate database: bare has no service settings ("},
  };
  for (const Case& c : cases) {
    BehaviorPage page;
    SettingsChannels channels(*settings, true, &services);
    page.Load(channels);
    ASSERT_TRUE(page.Set("PathDB", "before"));
    ASSERT_TRUE(page.Set("ServerBox", c.server));
    EXPECT_TRUE(page.Press("GetPath", channels));
    EXPECT_EQ(page.Value("PathDB"), c.path) << c.server;
    const std::vector<std::string>& said = channels.Result().messages;
    if (c.message == nullptr) {
      EXPECT_TRUE(said.empty()) << c.server;
    } else {
      ASSERT_EQ(said.size(), 1u) << c.server;
      EXPECT_EQ(said[0].rfind(c.message, 0), 0u) << c.server << ": " << said[0];
    }
  }
  EXPECT_EQ(messages.shown.size(), 5u);
}

}  // namespace
}  // namespace qv
