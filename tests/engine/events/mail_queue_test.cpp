// The queue pass against scripted SMTP servers on loopback and real queue
// folders: the resend limit, the folders it fills, the stored-login rule,
// and servers that are down, hang, or come back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/connectors/mail_log.h"
#include "common/connectors/smtp_sender.h"
#include "engine/events/mail_queue.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/manual_clock.h"
#include "tests/support/named_pipe.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ScriptedSmtpServer;
using FailAt = ScriptedSmtpServer::FailAt;

constexpr int kLogin = 7;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool SawAuth(const ScriptedSmtpServer& server) {
  for (const auto& line : server.Lines()) {
    if (line.starts_with("AUTH")) return true;
  }
  return false;
}

class MailQueueTest : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  fs::path root_ = folder_.Path() / "mail";
  std::vector<std::string> log_;

  std::unique_ptr<SMTP_Sender> Sender() {
    auto sender = std::make_unique<SMTP_Sender>("127.0.0.1", 25, "Quorvantis", [](int id) {
      return id == kLogin ? std::optional<MailLogin>(MailLogin{"engine", "secret"}) : std::nullopt;
    });
    sender->SetTransportSettings({false, true, ""});
    sender->SetQueueFolder(root_.string() + "/");
    sender->SetTimeouts(2, 1);
    return sender;
  }
  static std::unique_ptr<ScriptedSmtpServer> Server(ScriptedSmtpServer::Options options = {}) {
    auto server = std::make_unique<ScriptedSmtpServer>(options);
    std::string error;
    EXPECT_TRUE(server->Start(&error)) << error;
    return server;
  }

  // A mail waiting in "Queue", last written `minutesAgo` minutes ago.
  fs::path Queue(const std::string& name, int port, int minutesAgo = 1, std::optional<int> login = std::nullopt) {
    MailLogEntry entry;
    entry.from = "engine@example.com";
    entry.to = "ops@example.com";
    entry.loginId = login.value_or(-1);
    entry.host = "127.0.0.1";
    entry.port = std::to_string(port);
    entry.html = true;
    entry.subject = "Queued " + name;
    entry.body = {"line one<br />", "line two<br />"};
    std::string text = MailLog::Text(entry);
    if (!login) text = text.replace(text.find("Login=-1\r\n"), 10, "");
    const fs::path file = root_ / "Queue" / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    const auto when = std::chrono::system_clock::now() - std::chrono::minutes(minutesAgo);
    const timeval times[2] = {{std::chrono::system_clock::to_time_t(when), 0},
                              {std::chrono::system_clock::to_time_t(when), 0}};
    utimes(file.c_str(), times);
    return file;
  }

  MailQueueOptions Options(std::vector<MailLoginScope> scopes = {}) {
    MailQueueOptions options;
    options.loginScopes = std::move(scopes);
    options.log = [this](int, int, const std::string& text) { log_.push_back(text); };
    return options;
  }
};

TEST_F(MailQueueTest, SendsWhatIsYoungEnoughAndGivesUpTheRest) {
  auto server = Server();
  Queue("2026-12-15 00.00.01 _1", server->Port(), 100);
  Queue("2026-12-15 00.00.02 _2", server->Port(), 30);
  Queue("short name", server->Port(), 30);
  auto sender = Sender();
  test::ManualClock clock(*DateTime::FromCivil({2026, 12, 15, 1, 2, 3}));
  MailQueueOptions options = Options();
  options.clock = &clock;

  EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, options), 1);
  EXPECT_EQ(server->MailsAccepted(), 1);
  EXPECT_NE(server->Mails()[0].find("Subject: Queued 2026-12-15 00.00.02 _2"), std::string::npos);
  EXPECT_EQ(Names(root_ / "Queue"), (std::vector<std::string>{"short name"}));
  EXPECT_EQ(Names(root_ / "Success"),
            (std::vector<std::string>{"2026-12-15 00.00.02 _2.Late.2026-12-15 01.02.03"}));
  EXPECT_EQ(Names(root_ / "Failure"),
            (std::vector<std::string>{"2026-12-15 00.00.01 _1.Quit.2026-12-15 01.02.03"}));
  for (const char* folder : {"Success", "Failure"}) {  // "Queue" was made by the test
    EXPECT_EQ(fs::status(root_ / folder).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_all) << folder;
  }

  // A name taken in the target folder is never replaced.
  const fs::path again = Queue("2026-12-15 00.00.03 _3", server->Port(), 200);
  std::ofstream(root_ / "Failure" / "2026-12-15 00.00.03 _3.Quit.2026-12-15 01.02.03") << "older";
  EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, options), 0);
  EXPECT_EQ(test::ReadFile(root_ / "Failure" / "2026-12-15 00.00.03 _3.Quit.2026-12-15 01.02.03"), "older");
  EXPECT_TRUE(fs::exists(root_ / "Failure" / "2026-12-15 00.00.03 _3.Quit.2026-12-15 01.02.03 (2)"));
  EXPECT_FALSE(fs::exists(again));
}

TEST_F(MailQueueTest, AShortQueueFolderTouchesNothing) {
  auto sender = Sender();
  sender->SetQueueFolder("q/");
  EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, Options()), -1);
  EXPECT_FALSE(fs::exists("q"));
  sender->SetQueueFolder((folder_.Path() / "file").string());
  std::ofstream(folder_.Path() / "file") << "not a folder";
  std::string error;
  EXPECT_EQ(ProcessMailQueue(*sender, 90, &error, Options()), 0);
  EXPECT_FALSE(error.empty());
}

TEST_F(MailQueueTest, AQueueFolderLinkOfAnotherAccountIsRefusedAndSaid) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another account needs root";
  test::TempHome home;
  // The mail the link leads to, past its resend limit.
  Queue("2026-12-15 00.00.02 _2", 25, 500);
  const fs::path link = home.Path() / "mail";
  fs::create_symlink(root_, link);
  ASSERT_EQ(::lchown(link.c_str(), 4321, static_cast<gid_t>(-1)), 0);
  auto sender = Sender();
  sender->SetQueueFolder(link.string() + "/");
  std::string error;
  EXPECT_EQ(ProcessMailQueue(*sender, 90, &error, Options()), 0);
  EXPECT_NE(error.find("owned by uid 4321"), std::string::npos) << error;
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("Mail queue: "), std::string::npos) << log_[0];
  EXPECT_NE(log_[0].find(link.string()), std::string::npos) << log_[0];
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"Queue"}));  // nothing given up, nothing made
  EXPECT_EQ(Names(root_ / "Queue").size(), 1u);
  // Root's own link is the administrator's: followed.
  ASSERT_EQ(::lchown(link.c_str(), 0, static_cast<gid_t>(-1)), 0);
  log_.clear();
  EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, Options()), 0);
  EXPECT_EQ(Names(root_ / "Failure").size(), 1u);
  EXPECT_TRUE(Names(root_ / "Queue").empty());
}

TEST_F(MailQueueTest, AFolderSwappedForALinkDuringThePassIsNotFollowed) {
  auto server = Server();
  Queue("2026-12-15 00.00.01 _1", server->Port(), 1, kLogin);
  test::TempFolder outside;
  auto sender = Sender();
  MailQueueOptions options = Options();
  // Said before the mail goes out: the Success folder is then moved aside
  // and a link to another folder put in its place.
  options.log = [&](int, int, const std::string& text) {
    log_.push_back(text);
    if (text.find("without the stored login") == std::string::npos) return;
    fs::rename(root_ / "Success", root_ / "Success.aside");
    fs::create_directory_symlink(outside.Path(), root_ / "Success");
  };
  EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, options), 1);
  EXPECT_TRUE(fs::is_empty(outside.Path()));
  EXPECT_EQ(Names(root_ / "Success.aside").size(), 1u);
  EXPECT_TRUE(Names(root_ / "Queue").empty());
}

TEST_F(MailQueueTest, WhatIsNoMailToReadStaysAndThePassGoesOn) {
  auto server = Server();
  Queue("2026-12-15 00.00.01 _1", server->Port());
  const fs::path large = Queue("2026-12-15 00.00.02 _2", server->Port());
  Queue("2026-12-15 00.00.03 _3", server->Port());
  const std::uint64_t size = fs::file_size(large);
  std::ofstream(large, std::ios::binary | std::ios::app) << "one more line<br />\r\n";
  test::NamedPipe pipe(root_ / "Queue" / "2026-12-15 00.00.04 _4");
  auto sender = Sender();
  MailQueueOptions options = Options();
  options.maxMailBytes = size;
  // The two mails within the limit go; the one past it stays with its
  // reason, and the pipe stays without being waited on.
  EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, options), 2);
  EXPECT_FALSE(pipe.Released()) << "the pass waited for a writer";
  EXPECT_EQ(Names(root_ / "Queue"), (std::vector<std::string>{"2026-12-15 00.00.02 _2", "2026-12-15 00.00.04 _4"}));
  const auto said = std::find_if(log_.begin(), log_.end(), [](const std::string& line) {
    return line.find("the mail 2026-12-15 00.00.02 _2 cannot be read and stays in the queue (") != std::string::npos;
  });
  ASSERT_NE(said, log_.end());
  EXPECT_NE(said->find("allowed"), std::string::npos) << *said;
}

TEST_F(MailQueueTest, CountsOnlyTheDeliveredMails) {
  auto good = Server();
  auto refusing = Server({FailAt::kRcpt});
  Queue("2026-12-15 00.00.01 _1", good->Port());
  Queue("2026-12-15 00.00.02 _2", refusing->Port());
  Queue("2026-12-15 00.00.03 _3", good->Port());
  auto sender = Sender();
  EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, Options()), 2);
  EXPECT_EQ(good->MailsAccepted(), 2);
  EXPECT_EQ(Names(root_ / "Queue"), (std::vector<std::string>{"2026-12-15 00.00.02 _2"}));
  EXPECT_EQ(CountMailQueue(root_.string()).success, 2);
}

TEST_F(MailQueueTest, AStoredLoginGoesOnlyToTheServerItBelongsTo) {
  auto own = Server({.offerAuth = true});
  auto other = Server({.offerAuth = true});
  const std::vector<MailLoginScope> scopes = {{"127.0.0.1", own->Port(), kLogin}};
  {  // No "Login" value: the sender's login of the moment the pass began.
    auto sender = Sender();
    sender->UseSecurityLogin(kLogin);
    Queue("2026-12-15 00.00.01 _1", own->Port());
    EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, Options(scopes)), 1);
    EXPECT_TRUE(SawAuth(*own));
  }
  {  // The file names the login but another server: sent without it.
    auto sender = Sender();
    Queue("2026-12-15 00.00.02 _2", other->Port(), 1, kLogin);
    EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, Options(scopes)), 1);
    EXPECT_EQ(other->MailsAccepted(), 1);
    EXPECT_FALSE(SawAuth(*other));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("without the stored login 7"), std::string::npos) << log_[0];
  }
  {  // The right server, but a login that is not its own.
    auto sender = Sender();
    Queue("2026-12-15 00.00.03 _3", own->Port(), 1, kLogin + 1);
    const int authBefore = static_cast<int>(own->Lines().size());
    EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, Options(scopes)), 1);
    const auto lines = own->Lines();
    EXPECT_TRUE(std::none_of(lines.begin() + authBefore, lines.end(),
                             [](const std::string& l) { return l.starts_with("AUTH"); }));
  }
}

TEST_F(MailQueueTest, ADownOrSilentServerCostsOneFailedSendAPass) {
  struct Case {
    const char* what;
    FailAt failAt;
  };
  for (const Case& c : {Case{"hangs up", FailAt::kHangUp}, Case{"never answers", FailAt::kSilent}}) {
    SCOPED_TRACE(c.what);
    auto server = Server({c.failAt});
    fs::remove_all(root_);
    for (int i = 1; i <= 3; ++i) Queue("2026-12-15 00.00.0" + std::to_string(i) + " _" + std::to_string(i), server->Port());
    auto sender = Sender();
    EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, Options()), 0);
    EXPECT_EQ(server->Connections(), 2) << "one send of two attempts, then the server counts as down";
    EXPECT_EQ(Names(root_ / "Queue").size(), 3u);
    // The next pass tries it once more.
    EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, Options()), 0);
    EXPECT_EQ(server->Connections(), 4);
  }
  {  // Nothing listens at all.
    const int port = test::UnusedLoopbackTcpPort();
    Queue("2026-12-15 00.00.04 _4", port);
    auto sender = Sender();
    EXPECT_EQ(ProcessMailQueue(*sender, 90, nullptr, Options()), 0);
    EXPECT_TRUE(sender->IsServerDown("127.0.0.1", port));
  }
}

TEST_F(MailQueueTest, MailsOfADownServerWaitAndAreDeliveredOnceWhenItIsBack) {
  // Down for the first two connections: the first mail's two attempts.
  auto server = Server({FailAt::kHangUp, 2});
  auto sender = Sender();
  sender->SetServer("127.0.0.1", server->Port());
  for (int i = 1; i <= 3; ++i) {
    sender->SetMessage("ops@example.com", "engine@example.com", "Mail " + std::to_string(i));
    EXPECT_LT(sender->SendMail({"body"}), 0);
  }
  EXPECT_EQ(server->Connections(), 2) << "later mails to a down server are filed unsent";
  EXPECT_EQ(Names(root_ / "Queue").size(), 3u);

  auto nextCycle = Sender();
  EXPECT_EQ(ProcessMailQueue(*nextCycle, 90, nullptr, Options()), 3);
  EXPECT_EQ(ProcessMailQueue(*nextCycle, 90, nullptr, Options()), 0);
  EXPECT_EQ(server->MailsAccepted(), 3);
  EXPECT_TRUE(Names(root_ / "Queue").empty());
  const auto delivered = Names(root_ / "Success");
  ASSERT_EQ(delivered.size(), 3u);
  for (const auto& name : delivered) EXPECT_NE(name.find(".Late."), std::string::npos) << name;
}

}  // namespace
}  // namespace qv
