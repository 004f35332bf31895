// The cycle's resend step over the mail queue: skipped whole without a queue
// folder; with one, the sender is pointed at the server and the pass runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "common/connectors/smtp_sender.h"
#include "engine/events/mail_queue.h"
#include "tests/engine/scan/scan_fixture.h"
#include "tests/support/named_pipe.h"
#include "tests/support/temp_home.h"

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

// A link and a named pipe among the queued mails: neither is followed,
// read or waited on, and each is said in the log with its name, once a
// cycle however often the pass meets it.
TEST_F(MailResendTest, AQueuedMailThatIsALinkOrAPipeIsSaidOnceACycle) {
  namespace fs = std::filesystem;
  test::TempFolder outside;
  const fs::path secret = outside.Path() / "secret";
  std::ofstream(secret) << "From=someone@example.com\r\nSubject=not for the engine\r\n";
  const fs::path queue = fs::path(Folder()) / "queue" / "Queue";
  fs::create_directories(queue);
  const fs::path link = queue / "2026-12-15 00.00.01 _1";
  fs::create_symlink(secret, link);
  test::NamedPipe pipe(queue / "2026-12-15 00.00.02 _2");
  ServiceSettings& settings = engine_->Settings().Settings();
  settings.smtpServer = "127.0.0.1";
  settings.smtpQueueFolder = Folder() + "queue/";
  engine_->MailSender()->SetQueueFolder(settings.smtpQueueFolder);
  Model().store.engineOptions |= kEngineOptionServiceLog;
  Model().store.logLevel = 0;  // said whatever the level
  EXPECT_EQ(ResendQueuedMail(*engine_), 0);
  EXPECT_EQ(ResendQueuedMail(*engine_), 0);
  EXPECT_FALSE(pipe.Released()) << "the pass waited for a writer";
  const std::string log = Log();
  for (const auto& [path, why] : {std::pair{link.string(), "symbolic link"},
                                  std::pair{pipe.Path().string(), "named pipe"}}) {
    const std::string said = "Cannot send the queued mail " + path + ": ";
    const std::size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(at, log.rfind(said)) << log;
    EXPECT_NE(log.find(why, at), std::string::npos) << log;
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(secret.string()), "From=someone@example.com\r\nSubject=not for the engine\r\n");
}

}  // namespace
}  // namespace qv
