// User monitors: the limit modes, offline users, the warnings by network
// message (recorded) and by mail (a scripted SMTP server), and that only an
// online user above the limit is warned.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/model/engine_data_events.h"
#include "engine/events/user_monitors.h"
#include "tests/engine/events/event_step_fixture.h"

namespace qv {
namespace {

constexpr uint32_t kOfflineFlag = 1u << 13;
constexpr uint32_t kCurrentLoginsFlag = 1u << 10;

class RecordingMessenger final : public UserMessenger {
 public:
  Status Send(const std::string& device, const std::string& text) override {
    sent.emplace_back(device, text);
    return Status(StatusCode::kUnreachable, device).WithReason("recorded only");
  }
  std::vector<std::pair<std::string, std::string>> sent;
};

class UserMonitorsTest : public test::EventStepTest {
 protected:
  void SetUp() override {
    NameDatabase();
    ScanningEngineSetup setup;
    setup.messenger = &messenger_;
    engine_ = NewEngine(std::move(setup));
  }

  // A user of the domain (corp, id 5, unless given) logged on to `devices`
  // of the devices pc1 .. pc4.
  DynamicData* LoggedOn(const std::string& name, int allowed, int devices, bool online = true,
                        uint16_t domain = 5) {
    DynamicData* user = User(40, name, domain);
    user->basic.watchCode = static_cast<uint16_t>(allowed);
    user->devicesInUse = static_cast<uint16_t>(devices);
    user->basic.pingResult = online ? 1 : 0x8000;
    for (int i = 0; i < devices; ++i) Model().FindNode(nullptr, 11 + i, false)->basic.loggedOnUserId = 40;
    return user;
  }
  MonitorObject* LoginMonitor(uint16_t mode, uint16_t count = 0, uint16_t channel = 0, uint32_t options = 0) {
    MonitorObject* monitor = Monitor(1, "logins", kMonitorKindUserLogin, 50, options);
    monitor->Image().user.mode = mode;
    monitor->Image().user.loginCount = count;
    monitor->Image().user.channel = channel;
    monitor->SetLocation("Please log off elsewhere");
    return monitor;
  }
  void Devices() {
    Domain(5, "corp", "local");
    for (int i = 0; i < 4; ++i) Device(11 + i, "pc" + std::to_string(i + 1));
  }
  std::vector<std::vector<int32_t>> EventData(bool notifications) {
    std::vector<std::vector<int32_t>> out;
    for (const auto& e : Model().Events()) {
      if (IsNotificationEvent(*e) == notifications) out.push_back(e->Data());
    }
    return out;
  }

  RecordingMessenger messenger_;
};

TEST_F(UserMonitorsTest, LimitModesDecideTheEvent) {
  struct Case {
    const char* what;
    uint16_t mode;
    uint16_t count;
    int allowed;
    int devices;
    bool online;
    uint16_t domain;
    std::vector<std::vector<int32_t>> events;
    std::vector<std::vector<int32_t>> notifications;
  };
  const std::vector<Case> cases = {
      {"allowed 2, on 3 devices", 0, 0, 2, 3, true, 5, {{2, 3}}, {{2, 3}}},
      {"allowed 2, on 2 devices", 0, 0, 2, 2, true, 5, {}, {}},
      {"offline: an event whatever the count", 0, 0, 2, 0, false, 5, {{2, 0}}, {}},
      {"mode 1: no login allowed", 1, 0, 2, 1, true, 5, {{0, 1}}, {}},
      {"mode 2: the monitor's own limit", 2, 1, 5, 2, true, 5, {{1, 2}}, {}},
      {"mode 3 in an ordinary domain", 3, 0, 5, 2, true, 5, {}, {}},
      {"mode 3 in a default domain", 3, 0, 5, 2, true, 0xFFFE, {{0, 2}}, {}},
      {"no allowance and online: a notification", 0, 0, 0, 1, true, 5, {{0, 1}}, {{0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine_.reset();
    SetUp();
    Devices();
    DynamicData* user = LoggedOn("jdoe", c.allowed, c.devices, c.online, c.domain);
    MonitorObject* monitor = LoginMonitor(c.mode, c.count, 0, kMonitorEventWhenOffline);
    Assign(user, {1}, {});
    EXPECT_EQ(ProcessUserMonitors(*engine_), static_cast<int>(c.events.size()));
    EXPECT_EQ(EventData(false), c.events);
    EXPECT_EQ(EventData(true), c.notifications);
    EXPECT_TRUE(monitor->HasOption(1u << 29));
    EXPECT_EQ(user->basic.openEvents, c.events.size());
    for (const auto& e : Model().Events()) {
      if (IsNotificationEvent(*e)) continue;
      EXPECT_EQ(e->HasFlag(kOfflineFlag), !c.online);
      EXPECT_EQ(e->HasFlag(kCurrentLoginsFlag), c.mode == 3);
      EXPECT_EQ(e->MonitorId(), 1u);
      EXPECT_EQ(e->Source(), 40u);
    }
  }
}

TEST_F(UserMonitorsTest, AnOnlineUserAboveTheLimitIsWarnedByMessageAndMail) {
  auto server = StartServer();
  MailTo(*server);
  Devices();
  DynamicData* user = LoggedOn("jdoe", 2, 3);
  user->SetDescription("Jane Doe");
  LoginMonitor(0, 0, kChannelMessageService | kChannelMail, kMonitorNotifyUser);
  Assign(user, {1}, {});
  // Logged on to pc1, pc2 and pc4 (in that order of the list), three logins.
  Model().FindNode(nullptr, 13, false)->basic.loggedOnUserId = 0;
  Model().FindNode(nullptr, 14, false)->basic.loggedOnUserId = 40 | 0x80000000u;

  EXPECT_EQ(ProcessUserMonitors(*engine_), 1);

  ASSERT_EQ(messenger_.sent.size(), 3u);
  EXPECT_EQ(messenger_.sent[0].first, "pc1");
  EXPECT_EQ(messenger_.sent[1].first, "pc2");
  EXPECT_EQ(messenger_.sent[2].first, "pc4");
  EXPECT_EQ(messenger_.sent[0].second, "Quorvantis notification to 'jdoe': Please log off elsewhere");
  EXPECT_NE(EngineLog().find("Network message to 'pc1' not delivered: recorded only"), std::string::npos);

  ASSERT_EQ(server->MailsAccepted(), 1);
  std::string dialogue;
  for (const auto& line : server->Lines()) dialogue += line + "\n";
  EXPECT_NE(dialogue.find("RCPT TO:<jdoe@corp.local>"), std::string::npos) << dialogue;
  const std::string mail = server->Mails()[0];
  EXPECT_NE(mail.find("Subject: [Notification]: Too many logins detected for your account."), std::string::npos);
  EXPECT_NE(mail.find("is currently logged into 3 devices, which exceeds the number of 2 allowed"), std::string::npos);
  EXPECT_LT(mail.find(" -> "), mail.find("Please log off elsewhere"));
  const std::string queued = ReadFile(home_.Path() / "mail" / "Success" /
                                      std::filesystem::directory_iterator(home_.Path() / "mail" / "Success")->path());
  EXPECT_NE(queued.find("To=jane doe <jdoe@corp.local>"), std::string::npos) << queued;
}

// The warning mail is HTML: the user's and the devices' names are text in it.
TEST_F(UserMonitorsTest, NamesInTheWarningMailAreEscaped) {
  auto server = StartServer();
  MailTo(*server);
  Devices();
  Model().FindNode(nullptr, 11, false)->SetName("pc<b>1</b>");
  DynamicData* user = LoggedOn("jdoe", 1, 2);
  user->SetDescription("Jane & Co");
  LoginMonitor(0, 0, kChannelMail, kMonitorNotifyUser);
  Assign(user, {1}, {});
  EXPECT_EQ(ProcessUserMonitors(*engine_), 1);
  ASSERT_EQ(server->MailsAccepted(), 1);
  const std::string mail = server->Mails()[0];
  EXPECT_NE(mail.find("Jane &amp; Co (jdoe) is currently logged into 2 devices"), std::string::npos) << mail;
  EXPECT_NE(mail.find(" -> pc&lt;b&gt;1&lt;/b&gt;"), std::string::npos) << mail;
  EXPECT_EQ(mail.find("<b>1</b>"), std::string::npos) << mail;
}

// The monitor's warning text is the administrator's words, not markup: it
// reads in the mail as typed.
TEST_F(UserMonitorsTest, TheWarningTextIsTextInTheMail) {
  auto server = StartServer();
  MailTo(*server);
  Devices();
  DynamicData* user = LoggedOn("jdoe", 1, 2);
  LoginMonitor(0, 0, kChannelMail, kMonitorNotifyUser)->SetLocation("Log off <b>now</b> & call <IT>");
  Assign(user, {1}, {});
  EXPECT_EQ(ProcessUserMonitors(*engine_), 1);
  ASSERT_EQ(server->MailsAccepted(), 1);
  const std::string mail = server->Mails()[0];
  EXPECT_NE(mail.find("Log off &lt;b&gt;now&lt;/b&gt; &amp; call &lt;IT&gt;"), std::string::npos) << mail;
  EXPECT_EQ(mail.find("<b>now</b>"), std::string::npos) << mail;
  EXPECT_EQ(mail.find("<IT>"), std::string::npos) << mail;
}

TEST_F(UserMonitorsTest, MessagesGoToNoMoreDevicesThanTheUserHasLogins) {
  Devices();
  DynamicData* user = LoggedOn("jdoe", 1, 4);
  user->devicesInUse = 2;
  LoginMonitor(0, 0, kChannelMessageService, kMonitorNotifyUser);
  Assign(user, {1}, {});
  ProcessUserMonitors(*engine_);
  ASSERT_EQ(messenger_.sent.size(), 2u);
  EXPECT_EQ(messenger_.sent[0].first, "pc1");
  EXPECT_EQ(messenger_.sent[1].first, "pc2");
}

TEST_F(UserMonitorsTest, AnOfflineUserOrOneWithoutADomainGetsNoWarning) {
  auto server = StartServer();
  MailTo(*server);
  Devices();
  DynamicData* offline = LoggedOn("jdoe", 2, 0, false);
  offline->optionsB |= 1u << 5;
  LoginMonitor(0, 0, kChannelMessageService | kChannelMail, kMonitorNotifyUser | kMonitorEventWhenOffline);
  Assign(offline, {1}, {});
  EXPECT_EQ(ProcessUserMonitors(*engine_), 1) << "the offline user still has its event";
  EXPECT_TRUE(messenger_.sent.empty());
  EXPECT_EQ(server->Connections(), 0);
  EXPECT_EQ(EngineLog().find("logged into 0 devices"), std::string::npos);

  engine_.reset();
  SetUp();
  Device(11, "pc1");
  Device(12, "pc2");
  Device(13, "pc3");
  MailTo(*server);
  DynamicData* lost = LoggedOn("jdoe", 2, 3, true, 77);  // a domain the model does not have
  LoginMonitor(0, 0, kChannelMail, kMonitorNotifyUser);
  Assign(lost, {1}, {});
  EXPECT_EQ(ProcessUserMonitors(*engine_), 1);
  EXPECT_EQ(server->Connections(), 0);
}

}  // namespace
}  // namespace qv
