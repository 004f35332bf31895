// The cycle's pass over the mail queue: only with a queue folder, the sender
// pointed at the queue and the server, late deliveries logged.
#include "engine/events/mail_resend.h"

#include <gtest/gtest.h>

#include "common/connectors/smtp_sender.h"
#include "tests/engine/scan/scan_fixture.h"

namespace qv {
namespace {

class MailResendTest : public test::ScanEngineTest {};

TEST_F(MailResendTest, RunsOnlyWithAQueueFolderAndLogsLateMail) {
  int calls = 0;
  const ProcessMailQueueFn queue = [&calls](ScanningEngine&, SMTP_Sender& sender, int minutes) {
    ++calls;
    EXPECT_EQ(sender.Host(), "mail.example");
    EXPECT_EQ(sender.Port(), 2525);
    EXPECT_EQ(minutes, 45);
    return 2;
  };
  ServiceSettings& settings = engine_->Settings().Settings();
  settings.smtpQueueFolder = "q";  // shorter than three characters: no pass
  settings.smtpServer = "mail.example";
  settings.smtpPort = 2525;
  settings.smtpResendMinutes = 45;
  EXPECT_EQ(ResendQueuedMail(*engine_, queue), 0);
  EXPECT_EQ(calls, 0);
  settings.smtpQueueFolder = Folder() + "queue";
  EXPECT_EQ(ResendQueuedMail(*engine_, queue), 2);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Logged("2 mails were delivered late to the mailserver"));
  EXPECT_EQ(ResendQueuedMail(*engine_, {}), 0);
}

}  // namespace
}  // namespace qv
