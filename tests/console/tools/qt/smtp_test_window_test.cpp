// The SMTP test window off screen: the refusals, a send on the worker while
// the user-interface thread keeps running (a silent server), "Send" off
// until the queued result, the memo and the mail using one login
// resolution, and a result that arrives after closing dropped.
#include "console/tools/qt/smtp_test_window.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "common/records/security_object.h"
#include "tests/console/tools/tools_fixture.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/smtp_test_server.h"

namespace qv {
namespace {

class SmtpTestWindowTest : public test::ToolsFixture {
 protected:
  void SetUp() override {
    MountDatabase();
    auto login = std::make_unique<SecurityObject>(5);
    login->SetUserNameUtf8("mailer");
    login->SetPasswordUtf8("secret");
    Model().AddLogin(std::move(login));
  }
  std::unique_ptr<TSMTPTest> Make(int port, int loginId = -1) {
    auto window = std::make_unique<TSMTPTest>(services.messages, *settings);
    window->Prepare("127.0.0.1", "monitor@corp.local", "Quorvantis", port, loginId);
    window->SetTimeouts(1, 1);
    window->TestReceiver().setText(QStringLiteral("ops@corp.local"));
    window->show();
    return window;
  }
  // Runs the event loop until the send ended (at most 20 s).
  static bool WaitDone(TSMTPTest& window) {
    for (int i = 0; i < 2000 && window.Testing(); ++i) QTest::qWait(10);
    return !window.Testing();
  }
  static std::vector<std::string> Status(TSMTPTest& window) {
    std::vector<std::string> lines;
    for (const QString& line : window.TestStatus().toPlainText().split(QLatin1Char('\n'))) {
      lines.push_back(line.toStdString());
    }
    return lines;
  }
  test::RecordingServices services;
};

TEST_F(SmtpTestWindowTest, RefusedInputSendsNothing) {
  test::ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  auto window = Make(server.Port());
  window->TestReceiver().setText(QStringLiteral("nobody"));
  window->TestSMTPClick();
  window->TestReceiver().setText(QStringLiteral("ops@corp.local"));
  window->TestSubject().clear();
  window->TestSMTPClick();
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_EQ(services.messages.shown[0].text, "Mail receiver must be a legal SMTP address");
  EXPECT_EQ(services.messages.shown[0].caption, "Error");
  EXPECT_EQ(services.messages.shown[1].text, "Please enter a subject");
  EXPECT_FALSE(window->Testing());
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(SmtpTestWindowTest, SuccessShowsTheTranscript) {
  test::ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  auto window = Make(server.Port());
  window->TestSMTPClick();
  ASSERT_TRUE(WaitDone(*window));
  const auto lines = Status(*window);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Success!");
  EXPECT_EQ(lines[1], "-------");
  EXPECT_EQ(window->windowTitle(), "SMTP Test");
  EXPECT_TRUE(window->SendButton().isEnabled());
  EXPECT_EQ(server.MailsAccepted(), 1);
}

// The fault: the send blocked the user-interface thread for the whole
// dialogue. With a silent server the window's loop keeps running.
TEST_F(SmtpTestWindowTest, TicksGoOnWhileTheServerIsSilent) {
  auto server = std::make_unique<test::ScriptedSmtpServer>(
      test::ScriptedSmtpServer::Options{test::ScriptedSmtpServer::FailAt::kSilent});
  ASSERT_TRUE(server->Start());
  auto window = Make(server->Port());
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  window->TestSMTPClick();
  EXPECT_TRUE(window->Testing());
  EXPECT_EQ(window->windowTitle(), "SMTP Test | Testing...");
  EXPECT_FALSE(window->SendButton().isEnabled());
  for (int i = 0; i < 500 && (server->Connections() == 0 || ticks < 5); ++i) QTest::qWait(5);
  EXPECT_GE(ticks, 5) << "the loop ran during the dialogue";
  EXPECT_TRUE(window->Testing());
  EXPECT_FALSE(window->SendButton().isEnabled()) << "Send stays off until the result";
  window->TestSMTPClick();  // a second click while testing does nothing
  ASSERT_TRUE(WaitDone(*window));
  EXPECT_EQ(Status(*window)[0], "Error!");
  EXPECT_TRUE(window->SendButton().isEnabled());
}

TEST_F(SmtpTestWindowTest, ResultAfterClosingIsDropped) {
  test::ScriptedSmtpServer server({test::ScriptedSmtpServer::FailAt::kSilent});
  ASSERT_TRUE(server.Start());
  auto window = Make(server.Port());
  int shown = 0;
  QObject::connect(window.get(), &TSMTPTest::testShown, [&] { ++shown; });
  window->TestSMTPClick();
  window->close();
  ASSERT_TRUE(WaitDone(*window));
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(window->TestStatus().toPlainText().isEmpty());
}

TEST_F(SmtpTestWindowTest, WindowGoneBeforeTheResultIsNeverCalled) {
  test::ScriptedSmtpServer server({test::ScriptedSmtpServer::FailAt::kHangUp});
  ASSERT_TRUE(server.Start());
  auto window = Make(server.Port());
  window->TestSMTPClick();
  window.reset();
  // The worker ends on its own; its answer finds no window.
  for (int i = 0; i < 300 && server.Connections() < 2; ++i) QTest::qWait(10);
  QTest::qWait(50);
  SUCCEED();
}

// The fault: id 0 named the stored login while the mail went anonymously.
TEST_F(SmtpTestWindowTest, MemoAndMailUseOneLogin) {
  test::ScriptedSmtpServer server({test::ScriptedSmtpServer::FailAt::kNothing, -1, true, false});
  ASSERT_TRUE(server.Start());
  auto window = Make(server.Port(), 0);
  EXPECT_TRUE(window->TestSetup().toPlainText().endsWith(QStringLiteral("Anonymous login")));
  window->TestSMTPClick();
  ASSERT_TRUE(WaitDone(*window));
  for (const std::string& line : server.Lines()) EXPECT_EQ(line.rfind("AUTH", 0), std::string::npos) << line;

  window = Make(server.Port(), 5);
  EXPECT_TRUE(window->TestSetup().toPlainText().endsWith(QStringLiteral("Username: 'mailer'")));
}

}  // namespace
}  // namespace qv
