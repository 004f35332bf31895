// The "_Service installation" page over the real interface library and the
// plain runner with stand-in programs: the rules of the install box and the
// four buttons, the status tree of this machine and of a recorded server,
// the actions on a worker (buttons off meanwhile, the outcome handed back
// by a queued call, dropped once the page is gone), and the install's
// account (a placeholder password, so that the library keeps the account).
#include "console/settings/service_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "common/connectors/service_information.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/settings/settings_channels.h"
#include "console/settings/settings_pages.h"
#include "tests/connectors/service_test_support.h"
#include "tests/support/console_service_fakes.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::WaitFor;

// The user-interface thread's event queue: the worker posts, the test runs.
class CallQueue {
 public:
  ServiceActionWorker::Poster Poster() {
    return [this](std::function<void()> call) {
      const std::lock_guard<std::mutex> hold(mutex_);
      calls_.push_back(std::move(call));
    };
  }
  // Waits for the one queued call and runs it.
  bool RunNext() {
    if (!WaitFor([this] { return Size() > 0; })) return false;
    std::function<void()> call;
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call();
    return true;
  }
  size_t Size() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return calls_.size();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

class ServicePageTest : public ::testing::Test {
 protected:
  ServicePageTest() {
    std::ofstream(sandbox.home.Path() / "machine-id") << "0123456789abcdef0123456789abcdef\n";
    options.machineIdFile = sandbox.home.Path() / "machine-id";
    options.masterFolder = sandbox.home.Path();
    options.choiceFolder = sandbox.home.Path();
    options.programFolder = sandbox.programFolder;
    options.services.sync.library = test::LibraryAt(QV_PERNSOLL_PATH);
    options.services.sync.round = 20ms;
    settings = std::make_unique<ClientSetupData>(nullptr, options);
    services.messages = &messages;
    channels.emplace(*settings, true, &services);
    page.SetPoster(queue.Poster());
    page.Load(*channels);
  }

  // Polls both services after the last action, then rebuilds the page.
  void Settle() {
    ASSERT_TRUE(test::SettleServices(settings->Services()));
    page.Tick(*channels);
  }

  // The value of the first row with that caption under the row `parent`.
  std::string Row(const std::string& parent, const std::string& caption) const {
    bool under = false;
    for (const ServiceStatusRow& row : page.Rows()) {
      if (row.level == 0) under = row.caption == parent;
      if (under && row.caption == caption) return row.value;
    }
    return "(none)";
  }

  test::ServiceSandbox sandbox;
  ClientSetupOptions options;
  std::unique_ptr<ClientSetupData> settings;
  test::RecordingMessages messages;
  ConsoleServices services;
  std::optional<SettingsChannels> channels;
  CallQueue queue;
  ServicePage page;
};

TEST(ServiceInstallRulesTest, RemoteRestrictedAndMissingPrograms) {
  struct Case {
    const char* what;
    bool restricted, remote, present;
    const char* text;
    bool shown, install, startStop;
  } cases[] = {
      {"this machine, programs present", false, false, true, ServicePage::kFilesPresentText, true, true, true},
      {"another server", false, true, true, ServicePage::kFilesMissingText, true, false, false},
      {"a program missing here", false, false, false, ServicePage::kFilesMissingText, false, true, true},
      {"a restricted console", true, false, true, ServicePage::kFilesMissingText, false, false, true},
  };
  for (const Case& c : cases) {
    const ServiceInstallRules rules = ServiceInstallRulesFor(c.restricted, c.remote, c.present);
    EXPECT_EQ(rules.filesText, c.text) << c.what;
    EXPECT_EQ(rules.filesVisible, c.shown) << c.what;
    EXPECT_EQ(rules.installEnabled, c.install) << c.what;
    EXPECT_EQ(rules.startStopEnabled, c.startStop) << c.what;
  }
}

TEST_F(ServicePageTest, ThePageJoinsTheWindowAsAnInformationPage) {
  std::unique_ptr<SettingsPage> made = MakeSettingsPage(302);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Caption(), "_Service installation");
  const SettingsPageState state = made->State(*settings);
  EXPECT_FALSE(state.applyVisible);
  EXPECT_FALSE(state.readOnlyMark);
  EXPECT_EQ(page.Value("FilesPresent"), ServicePage::kFilesPresentText);
  EXPECT_EQ(page.Control("Run_Password"), nullptr) << "Linux services take no password";
}

TEST_F(ServicePageTest, InstallStartAndRemoveRunOnTheWorkerOneAtATime) {
  Settle();
  EXPECT_EQ(page.Rows().front().caption, "Not installed. Press F11 to launch the service management control. ");
  EXPECT_EQ(Row("Not installed. Press F11 to launch the service management control. ", "Server"), "Localhost");
  EXPECT_EQ(Row("Scanning engine", "Startup type"), "(none)") << "no start mode before an install";
  EXPECT_EQ(Row("Scanning engine", "Service name"), "QuorvantisEngine2");

  ASSERT_TRUE(page.Set("Run_Username", "root", &*channels));
  ASSERT_TRUE(page.Set("SetRights", "0", &*channels));
  channels->Reset();
  ASSERT_TRUE(page.Press("ServiceInstall", *channels));
  EXPECT_EQ(channels->Result().status, "Please wait");
  // Until the outcome comes back every action is off and the page says so.
  EXPECT_TRUE(page.ActionRunning());
  for (const char* name : {"ServiceInstall", "ServiceRemove", "StartControl", "StopEngine", "Run_Username"}) {
    EXPECT_FALSE(page.Control(name)->enabled) << name;
  }
  EXPECT_EQ(page.Value("Progress"), "Please wait");
  ASSERT_TRUE(page.Press("StartControl", *channels));
  // The AutoUpdater keeps rebuilding the tree from the states while the
  // worker's install refreshes them.
  const auto bound = std::chrono::steady_clock::now() + 20s;
  while (queue.Size() == 0 && std::chrono::steady_clock::now() < bound) page.Tick(*channels);
  EXPECT_TRUE(page.ActionRunning());
  ASSERT_TRUE(queue.RunNext());
  EXPECT_EQ(queue.Size(), 0u) << "the second click started nothing";
  EXPECT_FALSE(page.ActionRunning());
  EXPECT_TRUE(page.Control("StartControl")->enabled);
  EXPECT_EQ(page.Value("Progress"), "");

  Settle();
  EXPECT_EQ(Row("Control engine", "Startup type"), "Auto");
  EXPECT_EQ(Row("Control engine", "Run As"), "Local system");
  EXPECT_EQ(Row("Scanning engine", "Startup type"), "Manual");
  EXPECT_EQ(Row("Scanning engine", "Run As"), ".\\root") << "the placeholder password kept the account";
  EXPECT_EQ(page.Rows().front().caption, "Idle. *Control service is not running. ");
  EXPECT_NE(Row("Scanning engine", "Synchronization time"), "");

  ASSERT_TRUE(page.Press("StartControl", *channels));
  ASSERT_TRUE(queue.RunNext());
  Settle();
  const auto control = std::find_if(page.Rows().begin(), page.Rows().end(),
                                    [](const ServiceStatusRow& row) { return row.caption == "Control engine"; });
  ASSERT_NE(control, page.Rows().end());
  EXPECT_EQ(control->value, "Running");

  // A second install fails: the outcome is the "Error" row under the status line.
  ASSERT_TRUE(page.Press("ServiceInstall", *channels));
  ASSERT_TRUE(queue.RunNext());
  EXPECT_EQ(Row(page.Rows().front().caption, "Error"),
            "Could not install the Quorvantis Service Control. The service is already present. Errorcode #23 "
            "Could not install the Quorvantis Engine. The service is already present. Errorcode #23");

  // Uninstall answered No leaves both; Yes removes them.
  messages.answers = {MessageResult::kNo};
  ASSERT_TRUE(page.Press("ServiceRemove", *channels));
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_FALSE(page.ActionRunning());
  EXPECT_EQ(messages.shown.back().text, "Do you really want to remove the Quorvantis Server Monitoring service?");
  messages.answers = {MessageResult::kYes};
  ASSERT_TRUE(page.Press("ServiceRemove", *channels));
  ASSERT_TRUE(queue.RunNext());
  Settle();
  EXPECT_EQ(Row(page.Rows().front().caption, "Error"), "(none)") << "a success clears the error";
  EXPECT_EQ(page.Rows().front().caption, "Not installed. Press F11 to launch the service management control. ");
}

TEST_F(ServicePageTest, TheAccountIsCheckedBeforeAnythingRuns) {
  struct Case {
    const char* user;
    const char* box;
  } cases[] = {{"", "Please specify a username for the account"},
               {"no-such-account-qv", "The account 'no-such-account-qv' does not exist on this machine"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(page.Set("Run_Username", c.user, &*channels));
    ASSERT_TRUE(page.Press("ServiceInstall", *channels));
    EXPECT_EQ(messages.shown.back().text, c.box);
    EXPECT_FALSE(page.ActionRunning()) << c.user;
  }
  // The system account empties the name and needs none; the radio pair follows.
  ASSERT_TRUE(page.Set("InstallOption1", "1", &*channels));
  EXPECT_EQ(page.Value("InstallOption2"), "0");
  EXPECT_FALSE(page.Control("Run_Username")->enabled);
  ASSERT_TRUE(page.Press("ServiceInstall", *channels));
  EXPECT_EQ(page.Value("Run_Username"), "");
  ASSERT_TRUE(queue.RunNext());
  Settle();
  EXPECT_EQ(Row("Scanning engine", "Run As"), "Local system");
  // The engine's start is confirmed first; Cancel starts nothing.
  messages.answers = {MessageResult::kCancel};
  ASSERT_TRUE(page.Press("StartEngine", *channels));
  EXPECT_FALSE(page.ActionRunning());
  EXPECT_EQ(messages.shown.back().text.rfind("Please confirm that you wish to start the Engine.", 0), 0u);
}

TEST_F(ServicePageTest, AnOutcomeThatArrivesAfterThePageIsGoneIsDropped) {
  auto gone = std::make_unique<ServicePage>();
  gone->SetPoster(queue.Poster());
  gone->Load(*channels);
  ASSERT_TRUE(gone->Press("StopEngine", *channels));
  ASSERT_TRUE(WaitFor([this] { return queue.Size() > 0; }));
  gone.reset();
  ASSERT_TRUE(queue.RunNext()) << "the queued call runs and touches nothing";
}

TEST_F(ServicePageTest, ARecordedServerShowsItsServicesWithoutInstallingThere) {
  // A server whose engine service reports a start mode the console does not
  // know: no "Startup type" and "Run As" rows for it.
  test::TempFolder machines;
  const std::filesystem::path cimv2 = machines.Path() / "srv1" / "root" / "cimv2";
  std::filesystem::create_directories(cimv2);
  std::ofstream(cimv2 / "Win32_Service.mof")
      << "instance of Win32_Service {\n\tName = \"QuorvantisController2\";\n\tStartMode = \"Auto\";\n"
         "\tStartName = \"LocalSystem\";\n\tState = \"Running\";\n};\n"
         "instance of Win32_Service {\n\tName = \"QuorvantisEngine2\";\n\tStartMode = \"Sometimes\";\n"
         "\tStartName = \"scan\";\n\tState = \"Stopped\";\n};\n";
  test::ScopedEnv recorded("QUORVANTIS_WMI_RECORDED", machines.Path().c_str());
  settings->Services().SetServerName("srv1", -1);
  Settle();
  EXPECT_EQ(Row(page.Rows().front().caption, "Server"), "srv1");
  EXPECT_EQ(Row("Control engine", "Startup type"), "Auto");
  EXPECT_EQ(Row("Control engine", "Run As"), "Local system");
  EXPECT_EQ(Row("Scanning engine", "Startup type"), "(none)");
  EXPECT_EQ(Row("Scanning engine", "Run As"), "(none)");
  EXPECT_EQ(Row("Scanning engine", "Service name"), "QuorvantisEngine2");
  // The plain list shows the same rows, details indented.
  const std::vector<std::string>& list = page.Control("ServiceStatus")->choices;
  ASSERT_EQ(list.size(), page.Rows().size());
  EXPECT_NE(std::find(list.begin(), list.end(), "    Server: srv1"), list.end());
  // The tree: a bold row per service (and the status line) over its details.
  const RowTree& tree = page.StatusTree();
  const std::vector<RowTree::RowId> top = tree.Children(RowTree::kNoRow);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(tree.Row(top[1])->caption, "Control engine");
  EXPECT_EQ(tree.Row(top[2])->secondText, Row("Scanning engine", "Scanning engine"));
  EXPECT_EQ(tree.Children(top[2]).size(), 2u) << "no start mode: no \"Startup type\" and \"Run As\"";
  for (const RowTree::RowId row : top) {
    EXPECT_NE(tree.Row(row)->flags & kTreeRowBold, 0);
  }
  std::vector<std::string> details;
  for (const RowTree::RowId row : tree.Children(top[1])) details.push_back(tree.Row(row)->caption);
  EXPECT_EQ(details, (std::vector<std::string>{"Startup type", "Run As", "Service name", "Synchronization time"}));
  EXPECT_NE(tree.Row(tree.Children(top[1]).back())->flags & kTreeRowItalic, 0);
  EXPECT_EQ(tree.Row(tree.Children(top[0]).front())->secondText, "srv1");
  EXPECT_EQ(tree.Size(), page.Rows().size());
}

}  // namespace
}  // namespace qv
