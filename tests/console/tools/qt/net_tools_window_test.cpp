// The network tools window off screen: the orders of group 15 pick a tool
// and a window (a second window for another tool, none taken while stuck),
// names from the pop-up become wake-up targets, a wake run sends its
// datagrams to a UDP receiver on 127.0.0.1, messages go through the
// messenger, a shutdown of several machines asks first, a typed MAC
// address that does not parse is refused with a message, and the log keeps
// the lines of earlier steps.
#include "console/tools/qt/net_tools_window.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPushButton>
#include <QTest>

#include "console/framework/qt/batch_window.h"
#include "console/framework/qt/limited_edits.h"
#include "platform/user_messenger.h"
#include "tests/console/tools/qt/tool_window_fixture.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

class RecordingMessenger : public UserMessenger {
 public:
  Status Send(const std::string& device, const std::string& text) override {
    sent.emplace_back(device, text);
    return Status::Ok();
  }
  std::vector<std::pair<std::string, std::string>> sent;
};

class NetToolsWindowTest : public test::ToolWindowFixture {
 protected:
  TNetTools* OpenWindow(int32_t command, std::shared_ptr<void> payload = nullptr) {
    if (!core) {
      StartCore();
      core->RegisterFactory(15, TNetTools::Factory(bundle, *settings));
    }
    EXPECT_EQ(core->Dispatch(15, {15, command, 0, 0, std::move(payload)}), 1);
    return Open<TNetTools>(15, Count(15) - 1);
  }
  std::string Log(TNetTools& window) { return window.LogText().toPlainText().toStdString(); }
};

TEST_F(NetToolsWindowTest, OrdersPickToolsAndWindows) {
  MountDatabase();
  TNetTools* first = OpenWindow(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Tool(), kNetToolWake);
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Wake-On-LAN (WOL)"));
  EXPECT_EQ(first->Perform().text(), QStringLiteral("Wake"));
  // Another tool opens a second window; the first stays as it was.
  TNetTools* second = OpenWindow(2);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->ToolControl().currentIndex(), 1);
  EXPECT_EQ(first->Tool(), kNetToolWake);
  EXPECT_EQ(Count(15), 2u);
  // The pop-up's names go to the window that shows that tool.
  EXPECT_EQ(core->Dispatch(15, {15, 12, 0, 0, std::make_shared<std::string>("pc-01;pc-02")}), 1);
  EXPECT_EQ(second->ComputerName().text(), QStringLiteral("pc-01;pc-02"));
  // Stuck windows take nothing: a third opens.
  first->SetFrozen(true);
  second->SetFrozen(true);
  OpenWindow(1);
  EXPECT_EQ(Count(15), 3u);
}

TEST_F(NetToolsWindowTest, WakeRunSendsEveryTargetsDatagrams) {
  MountDatabase();
  const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);

  TNetTools* window =
      OpenWindow(11, std::make_shared<std::string>("00-11-22-33-44-55;AA-BB-CC-DD-EE-FF;pc-01;bogus"));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->TargetBox().count(), 2);
  EXPECT_NE(Log(*window).find("pc-01 The MAC address could not be resolved"), std::string::npos) << Log(*window);
  EXPECT_NE(Log(*window).find("MAC address not valid (bogus)"), std::string::npos);
  ASSERT_EQ(services.messages.shown.size(), 1u) << "the word that is no MAC address is refused aloud";
  EXPECT_EQ(services.messages.shown[0].text, "MAC address not valid (bogus)");
  EXPECT_EQ(window->WOL_Port().value(), 9);
  window->WOL_Subnet().setText(QStringLiteral("127.0.0.1"));
  window->WOL_Port().setValue(ntohs(address.sin_port));
  window->WOL_RepeatCount().setValue(3);
  window->PerformClick();
  size_t datagrams = 0;
  size_t bytes = 0;
  pollfd ready{receiver, POLLIN, 0};
  while (::poll(&ready, 1, 200) == 1) {
    char buffer[512];
    const ssize_t got = ::recv(receiver, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    ++datagrams;
    bytes += static_cast<size_t>(got);
  }
  ::close(receiver);
  EXPECT_EQ(datagrams, 6u);
  EXPECT_EQ(bytes, 1536u);
  const std::string log = Log(*window);
  EXPECT_NE(log.find("Wake: '00-11-22-33-44-55'"), std::string::npos) << log;
  // The run's lines follow what was logged before it.
  const size_t refused = log.find("MAC address not valid (bogus)");
  ASSERT_NE(refused, std::string::npos) << log;
  EXPECT_LT(refused, log.find("Wake on lan. Initialized.")) << log;
  EXPECT_NE(log.find("Packet sent 3 times"), std::string::npos);
  EXPECT_NE(log.find("Total packet size: 768 bytes"), std::string::npos);
  EXPECT_EQ(log.find("failed"), std::string::npos);
}

// Port 0 typed and Perform clicked with the mouse: refused with the range,
// nothing is sent, and what was typed stands.
TEST_F(NetToolsWindowTest, AWakePortOfZeroIsRefusedWithItsRangeBeforeSending) {
  MountDatabase();
  TNetTools* window = OpenWindow(11, std::make_shared<std::string>("00-11-22-33-44-55"));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->TargetBox().count(), 1);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto& port = static_cast<NumberEdit&>(window->WOL_Port());
  QString said;
  QObject::connect(&port, &NumberEdit::Refused, [&said](const QString& text) { said = text; });
  port.setFocus();
  port.selectAll();
  QTest::keyClicks(&port, QStringLiteral("0"));
  const std::string before = Log(*window);
  QTest::mouseClick(&window->Perform(), Qt::LeftButton);
  EXPECT_EQ(said, QStringLiteral("Enter a value between 1 and 65535"));
  EXPECT_EQ(port.text(), QStringLiteral("0"));
  EXPECT_TRUE(port.hasFocus());
  EXPECT_EQ(Log(*window), before);
  EXPECT_EQ(Log(*window).find("Wake on lan. Initialized."), std::string::npos);
}

TEST_F(NetToolsWindowTest, MissingInputsAreAskedForAndNothingIsSent) {
  MountDatabase();
  TNetTools* window = OpenWindow(1);
  ASSERT_NE(window, nullptr);
  window->PerformClick();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, "Please select one or more devices to wake first");
  TNetTools* message = OpenWindow(2);
  RecordingMessenger messenger;
  message->SetMessenger(messenger);
  message->PerformClick();
  message->ComputerName().setText(QStringLiteral("pc-01"));
  message->PerformClick();
  ASSERT_EQ(services.messages.shown.size(), 3u);
  EXPECT_EQ(services.messages.shown[1].text, "Please specify one or more devices first");
  EXPECT_EQ(services.messages.shown[2].text, "Please write a message");
  EXPECT_TRUE(messenger.sent.empty());
  message->MessageText().setText(QStringLiteral("hello"));
  message->PerformClick();
  ASSERT_EQ(messenger.sent.size(), 1u);
  EXPECT_EQ(messenger.sent[0], (std::pair<std::string, std::string>{"pc-01", "hello"}));
  EXPECT_NE(Log(*message).find("Message sent to 'pc-01'"), std::string::npos);
}

TEST_F(NetToolsWindowTest, ShutdownOfSeveralDevicesAsksFirst) {
  MountDatabase();
  TNetTools* window = OpenWindow(3);
  ASSERT_NE(window, nullptr);
  window->ShutdownDevice().setText(QStringLiteral("pc-01;pc-02"));
  window->ShutdownText().setText(QStringLiteral("Maintenance"));
  services.messages.answers = {MessageResult::kNo};
  window->PerformClick();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, "Shut down 2 devices?\r\n\r\npc-01\r\npc-02");
  EXPECT_EQ(services.messages.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_FALSE(window->Running());
  // One device goes without a question, as a job; the window stays open.
  window->ShutdownDevice().setText(QStringLiteral("pc-01"));
  window->PerformClick();
  EXPECT_EQ(services.messages.shown.size(), 1u);
  ASSERT_TRUE(window->Running());
  EXPECT_TRUE(window->RefusesClose());
  // No engine here: finish the job as the engine would.
  Drain();
  BatchQuery& job = *window->Job();
  job.TargetStates = {kJobFinished};
  job.ResultTexts = {std::string("Success")};
  job.JobStatus = kJobFinished;
  window->Timer1Timer();
  EXPECT_FALSE(window->Running());
  EXPECT_NE(Log(*window).find("Shutdown command sent to 'pc-01'"), std::string::npos) << Log(*window);
}

// A shutdown of a host whose name does not resolve, through the console's
// batch engine and the interface library: the log says the name could not
// be resolved, not that a login was refused.
TEST_F(NetToolsWindowTest, AShutdownOfAnUnknownHostLogsTheRealReason) {
  MountDatabase();
  test::ScopedVariable remote("QUORVANTIS_WMI_NO_REMOTE", std::nullopt);
  TNetTools* window = OpenWindow(3);
  ASSERT_NE(window, nullptr);
  BatchWorkerOptions workers;
  workers.library.fileName = QV_PERNSOLL_PATH;
  core->RegisterFactory(0, BatchWindow::Factory([this] { return settings->Model(); }, workers));
  window->ShutdownDevice().setText(QStringLiteral("nohost.invalid"));
  window->ShutdownText().setText(QStringLiteral("Maintenance"));
  window->PerformClick();
  ASSERT_TRUE(window->Running());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        Drain();
        window->Timer1Timer();
        return !window->Running();
      },
      20000));
  const std::string log = Log(*window);
  EXPECT_NE(log.find("Could not send shutdown command to 'nohost.invalid'"), std::string::npos) << log;
  EXPECT_NE(log.find("Error: could not resolve nohost.invalid: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Access denied"), std::string::npos) << log;
  EXPECT_NE(window->ReportInformation().toPlainText().toStdString().find("1 errors detected."), std::string::npos);
}

// A MAC address typed into the field and sent with "->": one that does not
// parse is refused with a message and added to nothing; one that parses is
// added as typed. The Log page keeps the lines of every step.
TEST_F(NetToolsWindowTest, ATypedMacThatDoesNotParseIsRefusedWithAMessage) {
  MountDatabase();
  TNetTools* window = OpenWindow(1);
  ASSERT_NE(window, nullptr);
  auto* insert = window->findChild<QPushButton*>(QStringLiteral("InsertMAC"));
  ASSERT_NE(insert, nullptr);
  const struct {
    const char* typed;
    int targets;  // the target list's size afterwards
    const char* message;
  } cases[] = {
      {"12-34-56", 0, "MAC address not valid (12-34-56)"},
      {"00-11-22-33-44-GG", 0, "MAC address not valid (00-11-22-33-44-GG)"},
      {"00-11-22-33-44-55", 1, nullptr},
  };
  size_t shown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    window->WOL_MAC().setText(QString::fromLatin1(c.typed));
    insert->click();
    EXPECT_EQ(window->TargetBox().count(), c.targets);
    if (c.message == nullptr) {
      EXPECT_EQ(services.messages.shown.size(), shown);
      continue;
    }
    ASSERT_EQ(services.messages.shown.size(), ++shown);
    EXPECT_EQ(services.messages.shown.back().text, c.message);
    EXPECT_EQ(services.messages.shown.back().caption, "Wake on LAN");
  }
  const std::string log = Log(*window);
  EXPECT_NE(log.find("MAC address not valid (12-34-56)"), std::string::npos) << log;
  EXPECT_NE(log.find("MAC address not valid (00-11-22-33-44-GG)"), std::string::npos) << log;
}

}  // namespace
}  // namespace qv
