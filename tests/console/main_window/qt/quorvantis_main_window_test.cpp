#include "console/main_window/qt/quorvantis_main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/base/time_tag.h"
#include "common/connectors/news_cache.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/statistics_file.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/busy_count_token.h"
#include "console/framework/field_chooser.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/information/graph_pane.h"
#include "console/main_window/qt/navigation_pages.h"
#include "console/reports/qt/graph_window.h"
#include "console/setup/qt/setup_wizard.h"
#include "platform/registry.h"
#include "tests/console/main_window/qt/main_window_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/http_test_server.h"
#include "tests/support/named_pipe.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

class QuorvantisMainWindowTest : public test::MainWindowFixture {
 protected:
  QuorvantisMainWindowTest() : MainWindowFixture("main-window-test") {
    programFinder = [](const std::string& program) { return program != "missing"; };
  }
  void WriteDatabase() {
    test::DatabaseBuilder builder;
    builder.AddNode(test::MakeNode(1, "Server01", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(2, "-evil", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(3, "anna", 0, 0xFFFF));
    ASSERT_EQ(builder.Write(Db()), 1);
  }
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
  // A mount that ends within the tick that asked for it replaces the
  // "Please wait" alert before it is shown; otherwise that one comes first.
  ASSERT_GE(services.alerts.alerts.size(), 1u);
  if (services.alerts.alerts.size() > 1) {
    EXPECT_EQ(services.alerts.alerts[0], "Please wait|\nMounting default database");
  }
  window->Tick();
  EXPECT_EQ(services.alerts.alerts.back(), "Net mounted|\n" + Db());
  EXPECT_EQ(window->Setup().recent, std::vector<std::string>{Db()});  // the path as given
  EXPECT_EQ(window->RecentMenu().actions()[0]->iconText().toStdString(), "Net.ydb (" + Db() + ")");
  EXPECT_EQ(lines.size(), 1u);  // one take-over per mount
  window->MasterPanel().setCurrentIndex(0);
  EXPECT_NE(window->StatusText().find(Db()), std::string::npos) << window->StatusText();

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

  // The database mounted, however its path is written: no question, and it
  // stays mounted.
  const std::string same = (home.Path() / "." / database).string();
  EXPECT_EQ(window->MountDatabaseFile(same), 1);
  EXPECT_TRUE(services.messages.shown.empty());
  EXPECT_TRUE(window->Setup().IsMounted());
  EXPECT_TRUE(window->PendingMount().empty());

  const std::string other = (home.Path() / "Other.ydb").string();
  test::DatabaseBuilder builder;
  builder.AddNode(test::MakeNode(1, "Server02", 1, 0xFFFF));
  ASSERT_EQ(builder.Write(other), 1);
  services.messages.answers = {MessageResult::kNo};
  EXPECT_EQ(window->MountDatabaseFile(other), -1);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_NE(services.messages.shown.back().text.find("unmount '" + Db() + "'\n\nAnd mount '" + other + "'"),
            std::string::npos);
  EXPECT_TRUE(window->Setup().IsMounted());

  window->MasterPanel().setCurrentIndex(3);
  services.messages.answers = {MessageResult::kYes};
  EXPECT_EQ(window->MountDatabaseFile(other), 1);
  EXPECT_EQ(window->MasterPanel().currentIndex(), 0);
  EXPECT_FALSE(window->Setup().IsMounted());
  // The second step: the next refresh mounts the waiting file.
  lines.clear();
  ASSERT_TRUE(TickUntilMounted(*window));
  EXPECT_TRUE(window->PendingMount().empty());
  EXPECT_EQ(window->Setup().Model()->location.databasePath, other);
}

// File > Open (and "Recent") of a file that is no database: the working
// database stays mounted, nothing is asked, and the user is told why.
TEST_F(QuorvantisMainWindowTest, OpeningAFileThatIsNoDatabaseKeepsTheMountedOne) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  auto window = Make();
  window->Core().MainRecord().Post(0, 8, 0, 0);
  ASSERT_TRUE(TickUntilMounted(*window));
  const std::filesystem::path notes = home.Path() / "notes.ydb";
  std::ofstream(notes) << std::string(8192, 'x');
  const std::filesystem::path empty = home.Path() / "empty.ydb";
  std::ofstream(empty).flush();
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {notes.string(), "the file is not a Quorvantis database"},
      {empty.string(), "the file is too short to be a database"},
      {(home.Path() / "gone.ydb").string(), "the file could not be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    services.messages.shown.clear();
    services.files.openAnswer = c.path;
    window->Core().MainRecord().Post(0, 1, 0, 0);  // File > Open
    window->Tick();
    ASSERT_EQ(services.messages.shown.size(), 1u) << "no question to unmount, only why";
    const std::string& text = services.messages.shown[0].text;
    EXPECT_EQ(text.rfind("'" + c.path + "' cannot be mounted: " + c.reason, 0), 0u) << text;
    EXPECT_NE(text.find("The database '" + Db() + "' stays mounted."), std::string::npos) << text;
    EXPECT_TRUE(window->Setup().IsMounted());
    EXPECT_EQ(window->Setup().Model()->location.databasePath, Db());
    EXPECT_TRUE(window->PendingMount().empty());
    EXPECT_NE(window->StatusText().find("cannot be mounted: " + c.reason), std::string::npos)
        << window->StatusText();
  }
}

// The first start offers the set-up wizard and mounts the default database;
// once the wizard is cancelled, the start mounts the default database again
// only when it is not the one mounted: no question to unmount it and mount
// it again, and it stays mounted.
TEST_F(QuorvantisMainWindowTest, TheSetupWizardAtTheFirstStartLeavesTheMountedDefaultDatabase) {
  WriteDatabase();
  Write("EnableSetupWizard", 1);
  Write("AutoMount", 1);
  Write("Defaultdatabase", Db());
  auto window = Make();
  // Each wizard shown counts once, however often the timer finds it before
  // its dialog has closed (a loaded machine may run two timeouts in a row).
  int wizards = 0;
  QPointer<TSetupWizard> lastWizard;
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&wizards, &lastWizard] {
    if (auto* wizard = qobject_cast<TSetupWizard*>(QApplication::activeModalWidget())) {
      if (wizard != lastWizard) ++wizards;
      lastWizard = wizard;
      wizard->reject();
    }
  });
  cancel.start(20);
  ASSERT_TRUE(TickUntil(*window, [&] { return wizards >= 1 && !lines.empty(); }))
      << wizards << " wizards shown, " << lines.size() << " mounts";
  // The mount countdown that follows the wizard runs its first-start step.
  for (int i = 0; i < 20; ++i) window->Tick();
  EXPECT_EQ(wizards, 1);
  for (const auto& box : services.messages.shown) {
    EXPECT_EQ(box.text.find("You're about to mount another database"), std::string::npos) << box.text;
  }
  EXPECT_TRUE(window->Setup().IsMounted());
  EXPECT_TRUE(window->PendingMount().empty());
  EXPECT_EQ(lines.size(), 1u);  // mounted once
}

// A named pipe in place of the user's column file: the start neither waits
// on it nor loses the master's columns.
TEST_F(QuorvantisMainWindowTest, APipeInPlaceOfTheColumnFileDoesNotHoldTheStart) {
  WriteFieldMaster({{0, 1, 1, 180, "Name"}, {2, 3, 2, 110, "IPv4 address"}}, {{0, 1, 1, 180, "Name"}});
  test::NamedPipe pipe(folder.Path() / "FieldChooser.xml");
  const auto window = Make();
  EXPECT_FALSE(pipe.Released()) << "the start waited on the pipe";
  FieldChooserControl& devices = window->Setup().Choosers().devices;
  ASSERT_EQ(devices.Count(), 2u);
  EXPECT_EQ(devices.FindElement(2)->name, "IPv4 address");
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

// A commit that is refused or cannot be written is shown once, whichever
// window sent it: held in the status bar and in a message with its reason.
TEST_F(QuorvantisMainWindowTest, AFailedCommitIsShownOnceInTheStatusBarAndAMessage) {
  WriteDatabase();  // a new database: its write-access list refuses every console
  Write("Defaultdatabase", Db());
  auto window = Make();
  MountDefault(*window);
  const size_t before = services.messages.shown.size();
  const uint8_t payload[4] = {};
  // Two records of one change: one message.
  EXPECT_EQ(window->Setup().Commit("Merge", payload, sizeof payload), kCommitNotAllowed);
  EXPECT_EQ(window->Setup().Commit("Merge", payload, sizeof payload), kCommitNotAllowed);
  window->Tick();
  ASSERT_EQ(services.messages.shown.size(), before + 1);
  const test::RecordingMessages::Box refused = services.messages.shown.back();
  EXPECT_NE(refused.text.find("the write-access list of the database does not let '" +
                              window->Setup().workstationName + "' commit"),
            std::string::npos)
      << refused.text;
  EXPECT_EQ(refused.caption, "Commit");
  EXPECT_EQ(refused.buttons, MessageButtons::kOk);
  EXPECT_EQ(refused.icon, MessageIcon::kError);
  EXPECT_NE(window->StatusText().find(refused.text), std::string::npos) << window->StatusText();
  window->Tick();
  EXPECT_EQ(services.messages.shown.size(), before + 1);

  // Allowed, but the commit file cannot be written: a folder is in its place.
  window->Setup().ModelRef().store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  const std::string commitFile = window->Setup().ModelRef().location.commitFile;
  ASSERT_FALSE(commitFile.empty());
  std::filesystem::create_directory(commitFile);
  EXPECT_EQ(window->Setup().Commit("Merge", payload, sizeof payload), kCommitNotOpened);
  window->Tick();
  ASSERT_EQ(services.messages.shown.size(), before + 2);
  EXPECT_NE(services.messages.shown.back().text.find("'" + commitFile + "' could not be opened"), std::string::npos)
      << services.messages.shown.back().text;
  EXPECT_NE(window->StatusText().find("could not be opened"), std::string::npos) << window->StatusText();
}

TEST_F(QuorvantisMainWindowTest, RecentMenuAndExternalMenu) {
  const auto window = Make();
  // An empty list: only "Clear list", no separator.
  ASSERT_EQ(window->RecentMenu().actions().size(), 1);
  EXPECT_EQ(window->RecentMenu().actions()[0]->iconText(), "Clear list");
  EXPECT_EQ(window->AddRecent("/srv/A.ydb"), 1);
  EXPECT_EQ(window->AddRecent("/srv/A.ydb"), 0);
  ASSERT_EQ(window->RecentMenu().actions().size(), 3);
  EXPECT_TRUE(window->RecentMenu().actions()[1]->isSeparator());
  window->RecentMenu().actions()[2]->trigger();
  EXPECT_TRUE(window->Setup().recent.empty());

  // Only the prompt has a default program: its heading and itself show.
  std::vector<std::string> external;
  for (const QAction* action : window->ExternalMenu().actions()) external.push_back(action->iconText().toStdString());
  EXPECT_EQ(external, (std::vector<std::string>{"--- Command line ---", "Prompt"}));
}

class UpdateCheckTest : public QuorvantisMainWindowTest {
 protected:
  static std::string News(int major, int minor) {
    return "<Root><Quorvantis><VersionMajor>" + std::to_string(major) + "</VersionMajor><VersionMinor>" +
           std::to_string(minor) + "</VersionMinor><News><Date>46000</Date></News></Quorvantis></Root>";
  }
  // Ticks and lets queued calls run until the check has answered.
  bool WaitForCheck(TQuorvantis& window) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (window.UpdateCheckRunning() && std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(2ms);
    }
    window.Tick();  // the pending alert
    return !window.UpdateCheckRunning();
  }
  std::vector<std::string>& Alerts() { return services.alerts.alerts; }
};

TEST_F(UpdateCheckTest, TheTransferRunsOnAWorkerAndItsAnswerComesBackToTheWindow) {
  test::HttpTestServer server;
  server.Route("/new/kxsoftware.xml", {200, News(99, 1), {}, false});
  server.Route("/same/kxsoftware.xml", {200, News(7, 21), {}, false});
  ASSERT_TRUE(server.Start());
  Write("XMLDoc", server.Url("/new/"));
  auto window = Make();
  window->Core().MainRecord().Post(0, 71, 0, 0);
  window->Tick();
  EXPECT_TRUE(window->UpdateCheckRunning());  // the tick did not wait for it
  window->Core().MainRecord().Post(0, 71, 0, 0);
  window->Tick();  // one check at a time
  ASSERT_TRUE(WaitForCheck(*window));
  EXPECT_EQ(server.Requests().size(), 1u);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text.rfind("An update is available\nQuorvantis Server Monitoring v99.1", 0),
            0u)
      << services.messages.shown[0].text;
  ASSERT_FALSE(Alerts().empty());
  EXPECT_EQ(Alerts().back().rfind("An update is available|", 0), 0u);
  window.reset();

  Write("XMLDoc", server.Url("/same/"));
  window = Make();
  window->Core().MainRecord().Post(0, 71, 0, 0);
  window->Tick();
  ASSERT_TRUE(WaitForCheck(*window));
  EXPECT_EQ(services.messages.shown.size(), 1u);  // no box without an update
  EXPECT_EQ(Alerts().back().rfind("No new update|", 0), 0u) << Alerts().back();
}

TEST_F(UpdateCheckTest, FailuresAreReportedOnlyWhenTheUserAsked) {
  test::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  Write("XMLDoc", server.Url("/missing/"));  // 404
  auto window = Make();
  window->Core().MainRecord().Post(0, 70, 0, 0);
  window->Tick();
  ASSERT_TRUE(WaitForCheck(*window));
  EXPECT_TRUE(Alerts().empty());
  window->Core().MainRecord().Post(0, 71, 0, 0);
  window->Tick();
  ASSERT_TRUE(WaitForCheck(*window));
  EXPECT_EQ(Alerts(), std::vector<std::string>{"Error|Could not retrieve update information"});
  window.reset();

  // A closed port fails the same way.
  const int port = server.Port();
  server.Stop();
  Write("XMLDoc", "http://127.0.0.1:" + std::to_string(port) + "/news/");
  window = Make();
  window->Core().MainRecord().Post(0, 71, 0, 0);
  window->Tick();
  ASSERT_TRUE(WaitForCheck(*window));
  EXPECT_EQ(Alerts().size(), 2u);
  EXPECT_EQ(Alerts().back(), "Error|Could not retrieve update information");
}

TEST_F(UpdateCheckTest, NothingIsFetchedWithoutANewsAddress) {
  auto window = Make();
  window->Core().MainRecord().Post(0, 70, 0, 0);
  window->Tick();
  EXPECT_FALSE(window->UpdateCheckRunning());
  window->Core().MainRecord().Post(0, 71, 0, 0);
  window->Tick();
  window->Tick();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"Error|Could not retrieve update information"});
}

// With the online connection off nothing is fetched, but the check still
// answers from the news file on disk, and a due check moves the polling
// date to the window's clock.
TEST_F(UpdateCheckTest, WithTheOnlineConnectionOffTheCheckAnswersFromTheFileOnDisk) {
  test::HttpTestServer server;
  server.Route("/news/kxsoftware.xml", {200, News(99, 1), {}, false});
  ASSERT_TRUE(server.Start());
  Write("XMLDoc", server.Url("/news/"));
  std::filesystem::create_directories(NewsCacheFolder());
  std::ofstream(NewsCacheFolder() / "kxsoftware.xml") << News(7, 22);
  InstallRegistrySettings();
  auto window = Make();
  SetRegistrySettingsFactory({});
  auto* adapter = dynamic_cast<RegistrySettingsAdapter*>(&window->Setup().Model()->RegistrySettings());
  ASSERT_NE(adapter, nullptr);
  adapter->Server().Settings().kxoEnable = false;
  ASSERT_FALSE(window->Setup().OnlineConnectionEnabled());

  // The check at start: due (never checked before).
  services.clock.SetNow(DateTime(46100.25));
  window->Core().MainRecord().Post(0, 70, 0, 0);
  window->Tick();
  EXPECT_FALSE(window->UpdateCheckRunning());
  window->Tick();  // the pending alert
  EXPECT_EQ(window->Setup().pollingDate.Value(), 46100.25);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text.rfind("An update is available\nQuorvantis Server Monitoring v7.22", 0),
            0u)
      << services.messages.shown[0].text;
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts().back().rfind("An update is available|", 0), 0u) << Alerts().back();

  // Not due a day later: answered again, the date stays.
  services.clock.SetNow(DateTime(46101.25));
  window->Core().MainRecord().Post(0, 70, 0, 0);
  window->Tick();
  window->Tick();
  EXPECT_EQ(window->Setup().pollingDate.Value(), 46100.25);
  EXPECT_EQ(Alerts().size(), 2u);
  EXPECT_EQ(services.messages.shown.size(), 2u);

  // Asked for by the user: due at once.
  std::ofstream(NewsCacheFolder() / "kxsoftware.xml") << News(7, 21);
  services.clock.SetNow(DateTime(46101.5));
  window->Core().MainRecord().Post(0, 71, 0, 0);
  window->Tick();
  window->Tick();
  EXPECT_EQ(window->Setup().pollingDate.Value(), 46101.5);
  EXPECT_EQ(services.messages.shown.size(), 2u);  // no box without an update
  EXPECT_EQ(Alerts().back().rfind("No new update|", 0), 0u) << Alerts().back();
  EXPECT_TRUE(server.Requests().empty());

  // Nothing on disk: a failure, reported only when the user asked.
  std::filesystem::remove(NewsCacheFolder() / "kxsoftware.xml");
  window->Core().MainRecord().Post(0, 71, 0, 0);
  window->Tick();
  window->Tick();
  EXPECT_EQ(Alerts().back(), "Error|Could not retrieve update information");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UpdateCheckTest, AServerThatNeverAnswersStallsNoTickAndItsLateResultIsDropped) {
  // A listening socket that is never accepted: the connection is made, no
  // answer ever comes.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  Write("XMLDoc", "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/news/");
  auto window = Make();
  window->Core().MainRecord().Post(0, 71, 0, 0);
  window->Core().MainRecord().Post(0, 90, 0, 0);
  window->Tick();
  EXPECT_TRUE(window->UpdateCheckRunning());
  for (int i = 0; i < 20; ++i) {
    window->Tick();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(window->UpdateCheckRunning());
  EXPECT_TRUE(Alerts().empty());
  // The window goes while the transfer still runs; closing the socket ends
  // the transfer, and its answer finds no window.
  window->close();
  window.reset();
  ::close(listener);
  for (int i = 0; i < 50; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(QuorvantisMainWindowTest, ControlWithADigitShowsThePage) {
  const auto window = Make();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_4, Qt::ControlModifier);
  EXPECT_EQ(window->MasterPanel().currentIndex(), 3);
  QTest::keyClick(window.get(), Qt::Key_6, Qt::ControlModifier);  // no page for 6
  EXPECT_EQ(window->MasterPanel().currentIndex(), 3);
}

TEST_F(QuorvantisMainWindowTest, MenuItemsPostTheirTagsOrders) {
  Write("Web_Main", "https://example.invalid/");
  const auto window = Make();
  // (An item that needs no database: "Domains" waits for a mount.)
  auto* browser = window->findChild<QAction*>("WMIbrowser1");
  auto* website = window->findChild<QAction*>("HomePage1");
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(website, nullptr);
  window->Core().MainRecord().Post(0, 90, 0, 0);
  browser->trigger();
  ASSERT_EQ(window->Core().MainRecord().PendingCount(), 1);
  EXPECT_EQ(window->Core().MainRecord().Inline().group, 4);
  window->Core().MainRecord().TakeOrders();
  website->trigger();
  window->Tick();
  EXPECT_EQ(services.shell.opened, std::vector<std::string>{"https://example.invalid/"});
}

TEST_F(QuorvantisMainWindowTest, WebsiteSaysWhyItOpenedNothing) {
  // No address set, then one the desktop is not given.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Not opened: no website address is set"},
      {"  ", "Not opened: no website address is set"},
      {"file:///etc/passwd", "Not opened: only http, https and mailto addresses open"},
  };
  for (const auto& [address, status] : cases) {
    SCOPED_TRACE(address);
    Write("Web_Main", address);
    const auto window = Make();
    window->Core().MainRecord().TakeOrders();  // the start's own orders
    window->findChild<QAction*>("HomePage1")->trigger();
    window->Tick();
    EXPECT_NE(window->StatusText().find(status), std::string::npos) << window->StatusText();
    EXPECT_TRUE(services.shell.opened.empty());
  }
}

TEST_F(QuorvantisMainWindowTest, MinimiseGoesToTheTrayOnlyWhenTheIconIsShown) {
  Write("MinimizeToTray", 1);
  Write("EnableTray", 0);
  auto window = Make();
  window->show();
  services.tray.refuse = true;
  window->ApplicationMinimize();
  EXPECT_TRUE(window->isVisible());  // minimised, not hidden for good
  EXPECT_EQ(window->Core().MainRecord().PendingCount(), 0);
  services.tray.refuse = false;
  window->ApplicationMinimize();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(services.tray.toolTip, "Quorvantis User Client");
  EXPECT_EQ(window->Core().MainRecord().Inline().command, 32003);
}

// ---- the windows the main window registers ----

// The open graph window, or null.
TGraphUI* GraphWindow(TQuorvantis& window) {
  for (TovaActiveEditor* entry : window.Core().OpenWindows()) {
    if (entry->group == 3) return dynamic_cast<TGraphUI*>(entry->window);
  }
  return nullptr;
}

// A statistics file of two columns ("Time", "Computers") and three rows.
void WriteTrendFile(const std::string& path) {
  std::string bytes = EncodeStatisticsHeader("Net", {"Time", "Computers"}, kStatisticsValue32, 0);
  const auto put = [&bytes](uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
  };
  const DateTime start = *DateTime::FromDate(2026, 1, 1);
  for (int row = 0; row < 3; ++row) {
    put(TimeTag::Pack(DateTime(start.Value() + row)));
    put(static_cast<uint32_t>(10 + row));
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(QuorvantisMainWindowTest, UsageGraphsOpensTheGraphWindowOnTheMountedTrendFile) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  auto window = Make();
  EXPECT_TRUE(window->TrendFile().empty());  // nothing mounted
  MountDefault(*window);
  ASSERT_EQ(window->TrendFile(), (home.Path() / "Net.ys3").string());
  WriteTrendFile(window->TrendFile());

  auto* usage = window->findChild<QAction*>("Trendgraphs1");
  ASSERT_NE(usage, nullptr);
  usage->trigger();
  window->Tick();
  TGraphUI* graphs = GraphWindow(*window);
  ASSERT_NE(graphs, nullptr);
  EXPECT_TRUE(graphs->isVisible());
  EXPECT_EQ(graphs->StatusText(0), "1 graphs");
  ASSERT_NE(graphs->Pane().Current(), nullptr);
  EXPECT_EQ(graphs->Pane().Current()->Points().size(), 3u);
  window->Tick();
  ASSERT_GE(window->WindowMenuItem().actions().size(), 1);
  EXPECT_EQ(window->WindowMenuItem().actions()[0]->iconText().toStdString().rfind("Visualization Engine: ", 0), 0u);
}

TEST_F(QuorvantisMainWindowTest, ViewBigGraphAndGroupThreeOrdersOpenTheGraphWindow) {
  auto window = Make();
  // {3, 2} with a copy, {3, 3} to show: what a pane's "View big graph" posts.
  GraphPane& pane = window->NavigationParts().DevicePane();
  GraphEngine graph("Devices", 0);
  for (int i = 0; i < 5; ++i) graph.AddPoint(46000 + i, 10 + i);
  pane.AddGraphCopy(&graph);
  ASSERT_TRUE(pane.SelectGraph(graph.GraphId()));
  pane.ViewBigGraph();
  EXPECT_EQ(window->Core().MainRecord().PendingCount(), 2);
  window->Tick();
  TGraphUI* graphs = GraphWindow(*window);
  ASSERT_NE(graphs, nullptr);
  EXPECT_TRUE(graphs->isVisible());
  ASSERT_NE(graphs->Pane().Current(), nullptr);
  EXPECT_EQ(graphs->Pane().Current()->Name(), "Devices");
  EXPECT_NE(graphs->Pane().Current(), pane.Current());  // the window's own copy

  // A second "View big graph" goes to the same window.
  pane.ViewBigGraph();
  window->Tick();
  EXPECT_EQ(graphs->Pane().Graphs().Size(), 2u);
  int windowsOfKind = 0;
  for (TovaActiveEditor* entry : window->Core().OpenWindows()) windowsOfKind += entry->group == 3 ? 1 : 0;
  EXPECT_EQ(windowsOfKind, 1);

  // {3, 3} alone shows the window after it was hidden.
  graphs->hide();
  window->Core().MainRecord().Post(3, 3, 0, 0);
  window->Tick();
  EXPECT_TRUE(graphs->isVisible());
}

// A window kind that holds the main window's busy count on request.
class BusyWindow : public TovaWindowBase {
 public:
  BusyWindow(TovaActiveEditor& entry, ConsoleServices& services) : TovaWindowBase(entry, services) {}

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override { return order.command == 1 ? 1 : 0; }
};

class BusyCountTest : public QuorvantisMainWindowTest {
 protected:
  static constexpr int kKind = 12;
  BusyWindow* Open(TQuorvantis& window) {
    window.Core().RegisterFactory(kKind, [&window](TovaActiveEditor& entry) -> TovaWindow* {
      return new BusyWindow(entry, window.Services());
    });
    window.Core().MainRecord().Post(kKind, 1, 0, 0);
    window.Tick();
    BusyWindow* newest = nullptr;  // the last opened of the kind
    for (TovaActiveEditor* entry : window.Core().OpenWindows()) {
      if (entry->group == kKind) newest = static_cast<BusyWindow*>(entry->window);
    }
    return newest;
  }
  static void Settle(TQuorvantis& window) {
    for (int i = 0; i < 3; ++i) window.Tick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(BusyCountTest, EveryWayAWindowEndsLeavesTheMainWindowIdle) {
  const struct {
    const char* way;
    std::function<void(TQuorvantis&, BusyWindow&)> end;
  } ways[] = {
      {"close", [](TQuorvantis&, BusyWindow& busy) { busy.close(); }},
      {"status -1",
       [](TQuorvantis& window, BusyWindow& busy) {
         busy.SetStatus(-1);
         window.Core().MainRecord().Post(0, TovaWindowBase::kCloseRefresh, 0, 0);
       }},
      {"order 32767",
       [](TQuorvantis& window, BusyWindow&) { window.Core().MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0); }},
      {"close in the tick of the take",
       [](TQuorvantis&, BusyWindow& busy) {
         busy.SetBusy(false);
         busy.SetBusy(true);
         busy.close();
       }},
      // Last: the console ends next, no window opens after it.
      {"CloseAllWindows", [](TQuorvantis& window, BusyWindow&) { window.Core().CloseAllWindows(); }},
  };
  auto window = Make();
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    BusyWindow* busy = Open(*window);
    ASSERT_NE(busy, nullptr);
    QPointer<QWidget> alive = busy;
    busy->SetBusy(true);
    busy->SetBusy(true);  // one count, however often asked
    window->Tick();
    EXPECT_EQ(window->Manager().BusyCount(), 1u);
    EXPECT_TRUE(window->BusyNow());
    way.end(*window, *busy);
    Settle(*window);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(window->Manager().BusyCount(), 0u);
  }
}

TEST_F(BusyCountTest, AnotherWindowsCountSurvivesAWindowThatEndsBeforeItsTakeRan) {
  auto window = Make();
  BusyWindow* first = Open(*window);
  first->SetBusy(true);
  window->Tick();
  first->SetFrozen(true);  // the next order of the kind opens a second window
  BusyWindow* second = Open(*window);
  ASSERT_NE(second, first);
  second->SetBusy(true);
  second->SetStatus(-1);
  window->Core().Refresh();  // the second ends before its take ran
  Settle(*window);
  EXPECT_EQ(window->Manager().BusyCount(), 1u);  // the first still holds its count
  first->close();
  Settle(*window);
  EXPECT_EQ(window->Manager().BusyCount(), 0u);
}

TEST_F(BusyCountTest, AnOrderPostedJustBeforeTheCloseStillRuns) {
  WriteDatabase();
  Write("Defaultdatabase", Db());
  auto window = Make();
  BusyWindow* busy = Open(*window);
  // The window raises the counter by its own orders, as windows may.
  busy->Post(0, BusyCountToken::kRaise);
  window->Tick();
  EXPECT_TRUE(window->BusyNow());
  busy->Post(0, BusyCountToken::kLower);
  busy->close();
  Settle(*window);
  EXPECT_FALSE(window->BusyNow());
  MountDefault(*window);  // not busy: the mount goes ahead
  EXPECT_TRUE(window->Setup().IsMounted());
}

}  // namespace
}  // namespace qv
