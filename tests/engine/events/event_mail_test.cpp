// Event mails: sent at once, or collected per response into one mail with a
// summary head, through a scripted SMTP server on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/events/event_mail.h"
#include "tests/engine/events/event_step_fixture.h"

namespace qv {
namespace {

class EventMailTest : public test::EventStepTest {
 protected:
  void SetUp() override {
    EventStepTest::SetUp();
    server_ = StartServer();
    MailTo(*server_);
  }

  static std::unique_ptr<MailObject> Mail(int key, int severity, int repetition = 0, const std::string& line = "x") {
    auto mail = std::make_unique<MailObject>();
    mail->recipients = "ops@example.com";
    mail->subject = "[Events]: 'Disk alert'";
    mail->body = {line};
    mail->groupKey = key;
    mail->lowestSeverity = severity;
    mail->highestSeverity = severity;
    mail->longestRepetition = repetition;
    return mail;
  }

  std::unique_ptr<test::ScriptedSmtpServer> server_;
};

TEST_F(EventMailTest, MailsOfOneResponseAreCollectedIntoOne) {
  Settings().smtpSendSingle = true;
  EXPECT_EQ(SendEventMail(*engine_, Mail(7, 40, 0, "first")), 10);
  EXPECT_EQ(SendEventMail(*engine_, Mail(7, 70, 0, "second")), 11);
  EXPECT_EQ(SendEventMail(*engine_, Mail(7, 55, 0, "third")), 11);
  EXPECT_EQ(SendEventMail(*engine_, Mail(8, 10, 300)), 10);
  EXPECT_EQ(server_->MailsAccepted(), 0);
  EXPECT_EQ(SendEventMail(*engine_, nullptr), 0);
  ASSERT_EQ(server_->MailsAccepted(), 2);

  const std::string collected = server_->Mails()[0];
  EXPECT_NE(collected.find("Subject: [Events - 3 messages]: 'Disk alert'"), std::string::npos) << collected;
  const size_t count = collected.find("Messages in this mail: 3");
  const size_t range = collected.find("<font color='red'>Severity range: 40 to 70</font>");
  const size_t first = collected.find("first");
  ASSERT_NE(count, std::string::npos);
  ASSERT_NE(range, std::string::npos);
  EXPECT_LT(count, range);
  EXPECT_LT(range, first);
  EXPECT_LT(first, collected.find("second"));
  EXPECT_LT(collected.find("second"), collected.find("third"));
  EXPECT_EQ(collected.find("lasted"), std::string::npos);

  // A single message has no head, whatever its repetition.
  const std::string single = server_->Mails()[1];
  EXPECT_NE(single.find("Subject: [Events]: 'Disk alert'"), std::string::npos);
  EXPECT_EQ(single.find("Messages in this mail"), std::string::npos);
  EXPECT_TRUE(engine_->PendingMails().empty());
  EXPECT_EQ(SendEventMail(*engine_, nullptr), 0) << "an empty flush sends nothing";
  EXPECT_EQ(server_->MailsAccepted(), 2);
}

TEST_F(EventMailTest, TheLongestRepetitionIsNamedInTheHead) {
  Settings().smtpSendSingle = true;
  SendEventMail(*engine_, Mail(7, 40, 300));
  SendEventMail(*engine_, Mail(7, 50, 12));
  SendEventMail(*engine_, nullptr);
  ASSERT_EQ(server_->MailsAccepted(), 1);
  EXPECT_NE(server_->Mails()[0].find("One or more messages have lasted for 301 times or more."), std::string::npos);
}

TEST_F(EventMailTest, WithoutCollectingOrWithoutAKeyAMailGoesAtOnce) {
  struct Case {
    const char* what;
    bool single;
    int key;
  };
  for (const Case& c : {Case{"collecting off", false, 7}, Case{"key 0", true, 0}}) {
    SCOPED_TRACE(c.what);
    Settings().smtpSendSingle = c.single;
    const int before = server_->MailsAccepted();
    EXPECT_EQ(SendEventMail(*engine_, Mail(c.key, 40)), 1);
    EXPECT_EQ(SendEventMail(*engine_, Mail(c.key, 70)), 1);
    EXPECT_EQ(server_->MailsAccepted() - before, 2);
    EXPECT_NE(server_->Mails().back().find("Subject: [Events]: 'Disk alert'"), std::string::npos);
  }
}

TEST_F(EventMailTest, AFailedFlushCountsTheMailsThatWaitInTheQueue) {
  Settings().smtpSendSingle = true;
  Settings().smtpPort = test::UnusedLoopbackTcpPort();
  SendEventMail(*engine_, Mail(7, 40));
  SendEventMail(*engine_, Mail(8, 40));
  EXPECT_EQ(SendEventMail(*engine_, nullptr), -2);
  EXPECT_EQ(CountQueued(), 2);
  EXPECT_NE(EngineLog().find("Could not send mail to 'ops@example.com'"), std::string::npos);
  EXPECT_NE(EngineLog().find("SMTP data: "), std::string::npos);
}

}  // namespace
}  // namespace qv
