// The mail queue pass over 1,000 queued mails to a real SMTP server
// (aiosmtpd on loopback), against sending the same 1,000 mails directly with
// the same sender in the same run (the anchor); the pass should take at most
// 1.2 times the anchor. Then the pass over 1,000 mails queued for a server
// that accepts connections and never answers: its wall time should be that
// of one failed send (two attempts of the response time-out), not one per
// mail.
//
// Run: build/bench/mail_queue_bench [rounds] (default 3). Needs python3 with
// aiosmtpd. Everything lives in a scratch folder removed at the end. Each
// figure is the best of the rounds (the machine is shared).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "common/connectors/mail_log.h"
#include "common/connectors/smtp_sender.h"
#include "engine/events/mail_queue.h"
#include "tests/support/smtp_test_server.h"

namespace {

constexpr int kMails = 1000;
constexpr long kSilentTimeoutSeconds = 2;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const std::filesystem::path& Folder() { return qv::bench::BenchFolder("mail_queue_bench"); }

const std::vector<std::string>& Body() {
  static const std::vector<std::string> body = [] {
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) lines.push_back("Line " + std::to_string(i) + " of a queued event mail<br />");
    return lines;
  }();
  return body;
}

void Fill(const std::filesystem::path& queue, int port) {
  std::filesystem::remove_all(queue.parent_path());
  std::filesystem::create_directories(queue);
  for (int i = 0; i < kMails; ++i) {
    qv::MailLogEntry entry;
    entry.from = "engine@example.com";
    entry.to = "ops@example.com";
    entry.host = "127.0.0.1";
    entry.port = std::to_string(port);
    entry.html = true;
    entry.subject = "Queued mail " + std::to_string(i);
    entry.body = Body();
    char name[64];
    std::snprintf(name, sizeof name, "2026-12-15 00.00.00 _%d", i + 1);
    std::ofstream(queue / name, std::ios::binary) << qv::MailLog::Text(entry);
  }
}

std::unique_ptr<qv::SMTP_Sender> Sender(int port, const std::filesystem::path& root) {
  auto sender = std::make_unique<qv::SMTP_Sender>("127.0.0.1", port, "Quorvantis");
  sender->SetTransportSettings({false, true, ""});
  sender->SetQueueFolder(root.string() + "/");
  sender->SetTimeouts(kSilentTimeoutSeconds, kSilentTimeoutSeconds);
  return sender;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (!qv::test::PythonSmtpServer::Available()) {
    std::printf("skipped: python3 with aiosmtpd is not available\n");
    return 0;
  }
  qv::test::PythonSmtpServer server;
  std::string error;
  const auto mailbox = Folder() / "mailbox";
  if (!server.Start(qv::test::TestServerScript("mail_server.py"), {"--mailbox", mailbox.string()}, &error)) {
    std::printf("skipped: %s\n", error.c_str());
    return 0;
  }
  const auto root = Folder() / "mail";
  double direct = 1e9, pass = 1e9;
  int delivered = 0;
  for (int round = 0; round < rounds; ++round) {
    {
      auto sender = Sender(server.Port(), root);
      const auto start = Clock::now();
      for (int i = 0; i < kMails; ++i) {
        sender->SetMessage("ops@example.com", "engine@example.com", "Direct mail " + std::to_string(i));
        sender->Transmit(Body());
      }
      direct = std::min(direct, Seconds(start));
    }
    Fill(root / "Queue", server.Port());
    auto sender = Sender(server.Port(), root);
    const auto start = Clock::now();
    delivered = qv::ProcessMailQueue(*sender, 90, nullptr);
    pass = std::min(pass, Seconds(start));
  }
  server.Stop();
  std::printf("direct_1000_s=%.3f\n", direct);
  std::printf("queue_pass_1000_s=%.3f delivered=%d\n", pass, delivered);
  std::printf("ratio_pass_to_direct=%.2f (goal: at most 1.2)\n", pass / direct);

  qv::test::ScriptedSmtpServer silent({qv::test::ScriptedSmtpServer::FailAt::kSilent});
  if (!silent.Start(&error)) {
    std::printf("silent server: %s\n", error.c_str());
    return 1;
  }
  Fill(root / "Queue", silent.Port());
  auto sender = Sender(silent.Port(), root);
  const auto start = Clock::now();
  qv::ProcessMailQueue(*sender, 90, nullptr);
  const double seconds = Seconds(start);
  std::printf("silent_server_pass_1000_s=%.3f connections=%d (one failed send: 2 x %lds + 0.5s)\n", seconds,
              silent.Connections(), kSilentTimeoutSeconds);
  return 0;
}
