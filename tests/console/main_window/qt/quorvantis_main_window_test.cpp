#include "console/main_window/qt/quorvantis_main_window.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/model/engine_data.h"
#include "platform/registry.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

constexpr const char* kConsoleKey = "\\Software\\KX Software\\Quorvantis Pro";

class QuorvantisMainWindowTest : public ::testing::Test {
 protected:
  QuorvantisMainWindowTest() {
    std::ofstream(folder.Path() / "machine-id") << "main-window-test\n";
    options.machineIdFile = folder.Path() / "machine-id";
    options.masterFolder = folder.Path();
    options.choiceFolder = folder.Path();
    options.servicePolling = false;
    Write("EnableSetupWizard", 0);
    Write("AutoMount", 0);
  }
  void Write(const std::string& name, int32_t value) {
    Registry key;
    ASSERT_TRUE(key.OpenKey(kConsoleKey, true));
    ASSERT_TRUE(key.WriteInteger(name, value).Ok());
  }
  void Write(const std::string& name, const std::string& value) {
    Registry key;
    ASSERT_TRUE(key.OpenKey(kConsoleKey, true));
    ASSERT_TRUE(key.WriteString(name, value).Ok());
  }
  std::string ReadText(const std::string& name) {
    Registry key;
    std::string text;
    if (key.OpenKey(kConsoleKey, false)) key.ReadString(name, text);
    return text;
  }
  int32_t ReadNumber(const std::string& name) {
    Registry key;
    int32_t value = -1;
    if (key.OpenKey(kConsoleKey, false)) key.ReadInteger(name, value);
    return value;
  }
  std::string Db() const { return (home.Path() / "Net.ydb").string(); }
  void WriteDatabase() {
    test::DatabaseBuilder builder;
    builder.AddNode(test::MakeNode(1, "Server01", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(2, "-evil", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(3, "anna", 0, 0xFFFF));
    ASSERT_EQ(builder.Write(Db()), 1);
  }
  // Ticks until the window took a mount over (or 10 s pass).
  bool TickUntilMounted(TQuorvantis& window) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      window.Tick();
      if (!lines.empty()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  std::unique_ptr<TQuorvantis> Make(QSize screen = QSize(1920, 1080)) {
    auto window = std::make_unique<TQuorvantis>(options, &bundle, screen);
    window->takeOverLine = [this](const std::string& line) { lines.push_back(line); };
    window->SetProgramFinder([](const std::string& program) { return program != "missing"; });
    window->OrderTimer().stop();  // the test ticks
    return window;
  }

  test::TempHome home;
  test::TempFolder folder;
  test::RecordingServices services;
  ConsoleServices bundle = services.Bundle();
  ClientSetupOptions options;
  std::vector<std::string> lines;
};

TEST_F(QuorvantisMainWindowTest, DefaultPlacementCentresAnEightHundredBySixHundredWindow) {
  Write("Main_SetSize", 0);
  const auto window = Make(QSize(1920, 1080));
  EXPECT_EQ(window->windowTitle(), "Quorvantis Server Monitoring");
  EXPECT_EQ(window->size(), QSize(800, 600));
  EXPECT_EQ(window->pos(), QPoint(560, 240));
  const auto small = Make(QSize(1280, 1024));
  EXPECT_EQ(small->pos(), QPoint(240, 212));
}

TEST_F(QuorvantisMainWindowTest, SavedPlacementNeedsAWidthAboveOneHundredAndATabWidthAboveFortyNine) {
  Write("Main_SetSize", 1);
  Write("Main_Top", 30);
  Write("Main_Left", 40);
  Write("Main_Height", 700);
  Write("Main_Width", 100);
  Write("Main_TabWidth", 49);
  {
    const auto window = Make();
    EXPECT_EQ(window->size(), QSize(800, 600));  // the designed size stays
    EXPECT_NE(window->Navigation().maximumWidth(), 49);
  }
  // The first window saved its own place at exit.
  Write("Main_Top", 30);
  Write("Main_Left", 40);
  Write("Main_Height", 700);
  Write("Main_Width", 101);
  Write("Main_TabWidth", 50);
  const auto window = Make();
  EXPECT_EQ(window->pos(), QPoint(40, 30));
  EXPECT_EQ(window->height(), 700);
  EXPECT_EQ(window->Navigation().width(), 50);
}

TEST_F(QuorvantisMainWindowTest, StoredPageFiveOpensTheHiddenDiagnosticsPage) {
  Write("Main_Index", 5);
  const auto window = Make();
  EXPECT_EQ(window->MasterPanel().currentIndex(), 5);
  EXPECT_FALSE(window->MasterPanel().tabBar()->isTabVisible(5));
  EXPECT_TRUE(window->MasterPanel().tabBar()->isTabVisible(4));
}

TEST_F(QuorvantisMainWindowTest, AutomaticMountIsTakenOverAndExitSavesPageAndRecent) {
  WriteDatabase();
  Write("AutoMount", 1);
  Write("Defaultdatabase", Db());
  Write("Main_Index", 2);
  auto window = Make();
  ASSERT_TRUE(TickUntilMounted(*window));
  EXPECT_EQ(lines[0], "mounted=1 path=" + Db() + " devices=2 users=1 events=0");
  ASSERT_GE(services.alerts.alerts.size(), 2u);
  EXPECT_EQ(services.alerts.alerts[0], "Please wait|\nMounting default database");
  window->Tick();
  EXPECT_EQ(services.alerts.alerts.back(), "Net mounted|\n" + Db());
  EXPECT_EQ(window->Setup().recent, std::vector<std::string>{Db()});  // the path as given
  EXPECT_EQ(window->RecentMenu().actions()[0]->text().toStdString(), "Net.ydb (" + Db() + ")");
  EXPECT_EQ(lines.size(), 1u);  // one take-over per mount

  window->MasterPanel().setCurrentIndex(0);
  window->close();
  EXPECT_EQ(window->SaveAnswer(), ClientSetupData::kDone);
  window.reset();
  EXPECT_EQ(ReadNumber("Main_Index"), 0);
  EXPECT_EQ(ReadText("Recent"), Db());
}

TEST_F(QuorvantisMainWindowTest, ToolOrdersStartProgramsOnlyForHostNames) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  auto window = Make();
  window->Core().MainRecord().Post(0, 8, 0, 0);
  ASSERT_TRUE(TickUntilMounted(*window));
  TovaOrder& main = window->Core().MainRecord();

  main.Post(0, 49, 1, 0);
  main.Post(0, 50, 1, 0);
  window->Tick();
  ASSERT_EQ(services.shell.started.size(), 2u);
  EXPECT_EQ(services.shell.started[0].program, "xfreerdp");
  EXPECT_EQ(services.shell.started[0].arguments, std::vector<std::string>{"/v:Server01"});
  EXPECT_EQ(services.shell.started[1].arguments, (std::vector<std::string>{"/v:Server01", "/admin"}));

  // A name that would read as a switch starts nothing; the status says why.
  main.Post(0, 49, 2, 0);
  main.Post(0, 51, 2, 'C');
  window->Tick();
  EXPECT_EQ(services.shell.started.size(), 2u);
  EXPECT_NE(window->StatusText().find("\"-evil\" is not a host name or address"), std::string::npos);

  main.Post(0, 51, 1, 'C');
  main.Post(0, 51, 99, 'C');  // no such device: nothing
  window->Tick();
  EXPECT_EQ(services.shell.opened, std::vector<std::string>{"smb://Server01/C$"});
  EXPECT_NE(window->StatusText().find("Exploring: smb://Server01/C$"), std::string::npos);

  // Web addresses: http, https and mailto only.
  main.PostCopy(0, 80, std::string("file:///etc/passwd"));
  main.PostCopy(0, 80, std::string("https://example.invalid/news"));
  window->Tick();
  EXPECT_EQ(services.shell.opened.back(), "https://example.invalid/news");
  EXPECT_EQ(services.shell.opened.size(), 2u);

  // A tool without a command, or whose program is missing, says so.
  main.Post(0, 41, 0, 0);
  window->Tick();
  ASSERT_FALSE(services.messages.shown.empty());
  EXPECT_EQ(services.messages.shown.back().text, "Could not locate the program");
  EXPECT_EQ(services.messages.shown.back().caption, "Not found");
  main.Post(0, 40, 0, 0);
  window->Tick();
  EXPECT_EQ(services.shell.started.back().program, "x-terminal-emulator");
}

TEST_F(QuorvantisMainWindowTest, MountWhileBusyDeclinedAndTheTwoStepChange) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  auto window = Make();
  window->Core().MainRecord().Post(0, 8, 0, 0);
  ASSERT_TRUE(TickUntilMounted(*window));
  window->Core().MainRecord().Post(0, 1000, 0, 0);
  window->Tick();
  EXPECT_EQ(window->MountDatabaseFile("/other.ydb"), 0);
  window->Core().MainRecord().Post(0, 1001, 0, 0);
  window->Tick();

  services.messages.answers = {MessageResult::kNo};
  EXPECT_EQ(window->MountDatabaseFile(Db()), -1);  // the same database asks too
  EXPECT_NE(services.messages.shown.back().text.find("unmount '" + Db() + "'"), std::string::npos);
  EXPECT_TRUE(window->Setup().IsMounted());

  window->MasterPanel().setCurrentIndex(3);
  services.messages.answers = {MessageResult::kYes};
  EXPECT_EQ(window->MountDatabaseFile(Db()), 1);
  EXPECT_EQ(window->MasterPanel().currentIndex(), 0);
  EXPECT_FALSE(window->Setup().IsMounted());
  // The second step: the next refresh mounts the waiting file.
  lines.clear();
  ASSERT_TRUE(TickUntilMounted(*window));
  EXPECT_TRUE(window->PendingMount().empty());
}

TEST_F(QuorvantisMainWindowTest, HeldStatusTextSurvivesTenSecondsOnItsPage) {
  auto window = Make();
  window->SetStatusText("held", true);
  window->SetStatusText("later", false);
  EXPECT_EQ(window->StatusText(), "held");
  services.clock.Advance(9s);
  window->SetStatusText("later", false);
  EXPECT_EQ(window->StatusText(), "held");
  window->MasterPanel().setCurrentIndex(1);
  window->SetStatusText("other page", false);
  EXPECT_EQ(window->StatusText(), "other page");

  window->SetStatusText("held again", true);
  services.clock.Advance(10s);
  window->SetStatusText("after ten seconds", false);
  EXPECT_EQ(window->StatusText(), "after ten seconds");
}

TEST_F(QuorvantisMainWindowTest, RecentMenuAndExternalMenu) {
  const auto window = Make();
  // An empty list: only "Clear list", no separator.
  ASSERT_EQ(window->RecentMenu().actions().size(), 1);
  EXPECT_EQ(window->RecentMenu().actions()[0]->text(), "Clear list");
  EXPECT_EQ(window->AddRecent("/srv/A.ydb"), 1);
  EXPECT_EQ(window->AddRecent("/srv/A.ydb"), 0);
  ASSERT_EQ(window->RecentMenu().actions().size(), 3);
  EXPECT_TRUE(window->RecentMenu().actions()[1]->isSeparator());
  window->RecentMenu().actions()[2]->trigger();
  EXPECT_TRUE(window->Setup().recent.empty());

  // Only the prompt has a default program: its heading and itself show.
  std::vector<std::string> external;
  for (const QAction* action : window->ExternalMenu().actions()) external.push_back(action->text().toStdString());
  EXPECT_EQ(external, (std::vector<std::string>{"--- Command line ---", "Prompt"}));
}

}  // namespace
}  // namespace qv
