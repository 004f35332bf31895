// The heartbeat and reminder days and hours, and the log size warnings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/model/engine_data_events.h"
#include "common/records/pairings.h"
#include "engine/host/heartbeat.h"
#include "tests/engine/events/event_step_fixture.h"
#include "tests/support/foreign_link.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

DateTime At(int day, int hour, int minute) { return *DateTime::FromCivil({2026, 12, day, hour, minute, 0}); }

class HeartbeatTest : public test::EventStepTest {
 protected:
  void SetUp() override {
    EventStepTest::SetUp();
    server_ = StartServer();
    MailTo(*server_);
    Settings().smtpHeartbeatTarget = "ops@example.com";
    Settings().smtpHeartbeatHrs = 8;
  }
  std::unique_ptr<test::ScriptedSmtpServer> server_;
};

TEST_F(HeartbeatTest, OnceADayAfterTheHour) {
  Settings().smtpHeartbeatDay = static_cast<int32_t>(At(14, 12, 0).DayNumber());
  SendHeartbeat(*engine_, At(15, 8, 30));
  EXPECT_EQ(server_->MailsAccepted(), 0) << "not after 8 yet";
  SendHeartbeat(*engine_, At(15, 9, 5));
  ASSERT_EQ(server_->MailsAccepted(), 1);
  EXPECT_NE(server_->Mails()[0].find("Subject: Quorvantis heartbeat message"), std::string::npos);
  EXPECT_NE(server_->Mails()[0].find("This is an <i>I'm alive</i> status message from Quorvantis"), std::string::npos);
  EXPECT_EQ(Settings().smtpHeartbeatDay, At(15, 9, 5).DayNumber());
  EXPECT_EQ(Number("SMTP_HeartbeatDay"), At(15, 9, 5).DayNumber()) << "written to the registry at once";
  SendHeartbeat(*engine_, At(15, 23, 0));
  EXPECT_EQ(server_->MailsAccepted(), 1) << "a second cycle of the day sends none";
  EXPECT_NE(EngineLog().find("Heartbeat message delivered to mailserver"), std::string::npos);
}

TEST_F(HeartbeatTest, TheFirstHeartbeatGoesAtOnceAndAFailureIsLogged) {
  Settings().smtpHeartbeatDay = 0;
  Settings().smtpPort = test::UnusedLoopbackTcpPort();
  SendHeartbeat(*engine_, At(15, 1, 0));
  EXPECT_EQ(Settings().smtpHeartbeatDay, 0);
  EXPECT_NE(EngineLog().find("Could not send heartbeat message"), std::string::npos);
  EXPECT_NE(EngineLog().find("SMTP data: >> Connect"), std::string::npos);
  MailTo(*server_);
  SendHeartbeat(*engine_, At(15, 1, 0));
  EXPECT_EQ(server_->MailsAccepted(), 1);
}

TEST_F(HeartbeatTest, RemindersGoOnceADayAndADeliveredOneReplacesTheHeartbeat) {
  DomainWorkGroup* corp = Domain(5, "corp", "local");
  (void)corp;
  DynamicData* owner = User(40, "jdoe", 5);
  DynamicData* nomail = User(41, "nomail", 0xFFFE);
  DynamicData* due = Device(10, "pc1");
  DynamicData* otherDue = Device(11, "pc2");
  for (DynamicData* d : {due, otherDue}) {
    d->flags |= kDdTaskMessage;
    d->taskDeadline = TimeTag::FromRaw(TimeTag::Pack(At(1, 0, 0)));
  }
  due->taskUserId = owner->recordId;
  otherDue->taskUserId = nomail->recordId;
  Model().store.SetReminderHour(7);

  SendNaggingMessages(*engine_, At(15, 6, 0));
  EXPECT_EQ(server_->MailsAccepted(), 0) << "before the reminder hour";
  EXPECT_FALSE(Model().NaggingMailsSentToday(At(15, 6, 0)));
  SendNaggingMessages(*engine_, At(15, 7, 30));
  ASSERT_EQ(server_->MailsAccepted(), 1) << "the user without an address is skipped";
  EXPECT_NE(server_->Mails()[0].find("Subject: Quorvantis: Task deadline on pc1"), std::string::npos);
  EXPECT_NE(server_->Mails()[0].find("Deadline 2026-12-01"), std::string::npos);
  // The stamp is the day of the send, whatever the wall clock says.
  EXPECT_TRUE(Model().NaggingMailsSentToday(At(15, 7, 31)));
  EXPECT_FALSE(Model().NaggingMailsSentToday(At(16, 0, 0)));

  SendNaggingMessages(*engine_, At(15, 23, 0));
  EXPECT_EQ(server_->MailsAccepted(), 1) << "once a day";
  SendHeartbeat(*engine_, At(15, 23, 0));
  EXPECT_EQ(server_->MailsAccepted(), 1) << "the reminder counted as the day's mail";
}

// Reminders and heartbeats are HTML: the device's name and the sender's
// name (a setting) are text in them.
TEST_F(HeartbeatTest, NamesInTheHtmlMailsAreEscaped) {
  Domain(5, "corp", "local");
  DynamicData* owner = User(40, "jdoe", 5);
  DynamicData* due = Device(10, "pc<i>1</i>");
  due->flags |= kDdTaskMessage;
  due->taskDeadline = TimeTag::FromRaw(TimeTag::Pack(At(1, 0, 0)));
  due->taskUserId = owner->recordId;
  Model().store.SetReminderHour(7);
  Settings().smtpFromName = "Ops & <Lab>";
  SendNaggingMessages(*engine_, At(15, 7, 30));
  Settings().smtpHeartbeatDay = 0;
  SendHeartbeat(*engine_, At(16, 9, 0));
  ASSERT_EQ(server_->MailsAccepted(), 2);
  const std::string reminder = server_->Mails()[0];
  EXPECT_NE(reminder.find("A task deadline on pc&lt;i&gt;1&lt;/i&gt; has been reached"), std::string::npos)
      << reminder;
  EXPECT_NE(reminder.find("disable the task deadline on pc&lt;i&gt;1&lt;/i&gt; in order"), std::string::npos);
  const std::string heartbeat = server_->Mails()[1];
  EXPECT_NE(heartbeat.find("status message from Ops &amp; &lt;Lab&gt;"), std::string::npos) << heartbeat;
  EXPECT_NE(heartbeat.find("inform that Ops &amp; &lt;Lab&gt; is operational"), std::string::npos);
}

TEST_F(HeartbeatTest, ALogPastItsSizeRaisesOneWarning) {
  {
    std::ofstream events(Folder() + "net_events.csv", std::ios::binary | std::ios::trunc);
    events << std::string(2048000, 'x');
  }
  struct Case {
    int32_t limit;
    size_t warnings;
  };
  for (const Case& c : {Case{1999, 1}, Case{2000, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.limit);
    Model().Events().clear();
    Settings().warningEventSize = c.limit;
    Settings().warningLogSize = 0;
    EXPECT_EQ(CheckFileSizes(*engine_), static_cast<int>(c.warnings));
    ASSERT_EQ(Model().Events().size(), c.warnings);
    if (c.warnings == 1) {
      const EventObject& warning = *Model().Events()[0];
      EXPECT_EQ(warning.Kind(), kEventKindNotification);
      EXPECT_TRUE(warning.HasFlag(1u << 8));
      EXPECT_EQ(warning.Data(), (std::vector<int32_t>{0, 2000}));
    }
  }
  // The engine log has its own limit and value 1.
  Model().Events().clear();
  Settings().warningEventSize = 0;
  Settings().warningLogSize = 1;
  { std::ofstream(LogPath(), std::ios::binary | std::ios::app) << std::string(4096, 'x'); }
  EXPECT_EQ(CheckFileSizes(*engine_), 1);
  EXPECT_EQ(Model().Events()[0]->Data()[0], 1);
}

// The sizes are looked at in the log folder the cycle reached: a log
// folder that is a link of another account, or a link at a log's name,
// tells nothing of the file it leads to.
TEST_F(HeartbeatTest, SizesAreLookedAtOnlyInTheReachedLogFolder) {
  namespace fs = std::filesystem;
  test::TempFolder outside;
  { std::ofstream(outside.Path() / "net_events.csv", std::ios::binary) << std::string(4096, 'x'); }
  Settings().warningEventSize = 1;
  Settings().warningLogSize = 0;
  fs::remove(Folder() + "net_events.csv");
  fs::create_symlink(outside.Path() / "net_events.csv", Folder() + "net_events.csv");
  Model().Events().clear();
  EXPECT_EQ(CheckFileSizes(*engine_), 0);
  if (!test::CanPlantForeignLinks()) GTEST_SKIP() << "a link of another account needs root";
  ASSERT_TRUE(test::PlantForeignLink(outside.Path(), Folder() + "logs"));
  Settings().databaseLog = Folder() + "logs/";
  EXPECT_EQ(CheckFileSizes(*engine_), 0);
  EXPECT_TRUE(Model().Events().empty());
}

}  // namespace
}  // namespace qv
