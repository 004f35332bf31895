// The cycle's resend step over the mail queue: skipped whole without a queue
// folder; with one, the sender is pointed at the server and the pass runs.
#include <gtest/gtest.h>

#include <string>

#include "common/connectors/smtp_sender.h"
#include "engine/events/mail_queue.h"
#include "tests/engine/scan/scan_fixture.h"

namespace qv {
namespace {

class MailResendTest : public test::ScanEngineTest {};

TEST_F(MailResendTest, RunsOnlyWithAQueueFolder) {
  ServiceSettings& settings = engine_->Settings().Settings();
  settings.smtpServer = "mail.example";
  settings.smtpPort = 2525;
  engine_->Message("Before");
  settings.smtpQueueFolder = "q";  // shorter than three characters: no pass
  EXPECT_EQ(ResendQueuedMail(*engine_), 0);
  EXPECT_EQ(Text("Engine_Message"), "Before") << "no status text without a queue folder";
  EXPECT_NE(engine_->MailSender()->Host(), "mail.example");

  settings.smtpQueueFolder = Folder() + "queue";  // a folder without queued mail: nothing late
  EXPECT_EQ(ResendQueuedMail(*engine_), 0);
  EXPECT_EQ(Text("Engine_Message"), "Initializing. SMTP resend");
  EXPECT_EQ(engine_->MailSender()->Host(), "mail.example");
  EXPECT_EQ(engine_->MailSender()->Port(), 2525);
}

}  // namespace
}  // namespace qv
