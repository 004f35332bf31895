#include "tests/support/smtp_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/support/file_contents.h"
#include "tests/support/run_command.h"
#include "tests/support/source_folder.h"

extern char** environ;

namespace qv::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
// The longest text line of a mail, without its CR LF (RFC 5321's 1000 with it).
constexpr size_t kMaxTextLine = 998;
constexpr const char* kOpenssl = "/usr/bin/openssl";

// Reads one line (without CR LF) from the connection; false on close,
// error or ten seconds of silence.
bool ReadLine(int fd, std::string& buffer, std::string& line) {
  for (;;) {
    if (const auto end = buffer.find("\r\n"); end != std::string::npos) {
      line = buffer.substr(0, end);
      buffer.erase(0, end + 2);
      return true;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool RunProgram(const std::vector<std::string>& argv, std::string* error) {
  std::vector<char*> args;
  std::vector<std::string> copies(argv);
  for (auto& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = argv[0] + ": " + std::strerror(rc);
    return false;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) *error = argv[0] + " failed";
    return false;
  }
  return true;
}

bool PortAnswers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- scripted

ScriptedSmtpServer::~ScriptedSmtpServer() { Stop(); }

bool ScriptedSmtpServer::Start(std::string* error) {
  return listener_.Start([this](int fd) { Accept(fd); }, error);
}

void ScriptedSmtpServer::Stop() { listener_.Stop(); }

std::vector<std::string> ScriptedSmtpServer::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::vector<std::string> ScriptedSmtpServer::Mails() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mails_;
}

void ScriptedSmtpServer::Accept(int fd) {
  const int number = ++connections_;
  const bool failing = options_.failingConnections < 0 || number <= options_.failingConnections;
  Converse(fd, failing);
}

void ScriptedSmtpServer::Converse(int fd, bool failing) {
  const auto fails = [&](FailAt step) { return failing && options_.failAt == step; };
  if (fails(FailAt::kHangUp)) return;
  if (fails(FailAt::kSilent)) {
    char buffer[256];
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    return;
  }
  if (fails(FailAt::kGreeting)) {
    SendAll(fd, "554 5.3.2 No service here\r\n");
    return;
  }
  SendAll(fd, "220 scripted.test ESMTP ready\r\n");
  std::string buffer;
  std::string line;
  auto record = [&](const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(text);
  };
  while (ReadLine(fd, buffer, line)) {
    record(line);
    const std::string verb = Upper(line.substr(0, line.find(' ')));
    if (verb == "EHLO" || verb == "HELO") {
      if (fails(FailAt::kHelo)) {
        SendAll(fd, "550 5.7.1 Go away\r\n");
        continue;
      }
      if (verb == "HELO") {
        SendAll(fd, "250 scripted.test\r\n");
        continue;
      }
      std::string answer = "250-scripted.test greets you\r\n";
      if (options_.offerStartTls) answer += "250-STARTTLS\r\n";
      if (options_.offerAuth) answer += "250-AUTH PLAIN LOGIN\r\n";
      answer += "250 8BITMIME\r\n";
      SendAll(fd, answer);
    } else if (verb == "STARTTLS") {
      SendAll(fd, "454 4.7.0 TLS not available\r\n");
    } else if (verb == "AUTH") {
      if (fails(FailAt::kAuth)) {
        SendAll(fd, "535 5.7.8 Authentication credentials invalid\r\n");
        continue;
      }
      const std::string mechanism = Upper(line.size() > 5 ? line.substr(5, line.find(' ', 5) - 5) : "");
      const bool initial = line.find(' ', 5) != std::string::npos;
      if (mechanism == "LOGIN") {
        SendAll(fd, "334 VXNlcm5hbWU6\r\n");
        if (!ReadLine(fd, buffer, line)) return;
        record(line);
        SendAll(fd, "334 UGFzc3dvcmQ6\r\n");
        if (!ReadLine(fd, buffer, line)) return;
        record(line);
      } else if (!initial) {
        SendAll(fd, "334 \r\n");
        if (!ReadLine(fd, buffer, line)) return;
        record(line);
      }
      SendAll(fd, "235 2.7.0 Authentication successful\r\n");
    } else if (verb == "MAIL") {
      SendAll(fd, fails(FailAt::kMailFrom) ? "550 5.1.0 Sender refused\r\n" : "250 2.1.0 OK\r\n");
    } else if (verb == "RCPT") {
      SendAll(fd, fails(FailAt::kRcpt) ? "550 5.1.1 No such user\r\n" : "250 2.1.5 OK\r\n");
    } else if (verb == "DATA") {
      if (fails(FailAt::kData)) {
        SendAll(fd, "554 5.5.1 No data wanted\r\n");
        continue;
      }
      SendAll(fd, "354 End data with <CR><LF>.<CR><LF>\r\n");
      std::string mail;
      bool complete = false;
      bool tooLong = false;
      while (ReadLine(fd, buffer, line)) {
        if (line == ".") {
          complete = true;
          break;
        }
        tooLong |= line.size() > kMaxTextLine;
        mail += (line.starts_with("..") ? line.substr(1) : line) + "\r\n";
      }
      if (!complete) return;
      if (tooLong) {
        SendAll(fd, "500 5.5.6 Line too long\r\n");
        continue;
      }
      if (fails(FailAt::kEndOfData)) {
        SendAll(fd, "554 5.6.0 Message refused\r\n");
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        mails_.push_back(mail);
      }
      ++mailsAccepted_;
      SendAll(fd, "250 2.0.0 Queued as 12345\r\n");
    } else if (verb == "QUIT") {
      if (fails(FailAt::kCloseAtQuit)) return;
      SendAll(fd, fails(FailAt::kQuit) ? "500 5.0.0 Quit refused\r\n" : "221 2.0.0 Bye\r\n");
      return;
    } else if (verb == "RSET" || verb == "NOOP") {
      SendAll(fd, "250 2.0.0 OK\r\n");
    } else {
      SendAll(fd, "502 5.5.2 Command not recognised\r\n");
    }
  }
}

// ---------------------------------------------------------------- python

PythonSmtpServer::~PythonSmtpServer() { Stop(); }

bool PythonSmtpServer::Available() {
  return ::access(kPython, X_OK) == 0 &&
         RunProgram({kPython, "-c", "import aiosmtpd.controller"}, nullptr);
}

bool PythonSmtpServer::Start(const std::filesystem::path& script, const std::vector<std::string>& args,
                             std::string* error, int port) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = port != 0 ? port : UnusedLoopbackTcpPort();
    errorLog_ = std::filesystem::temp_directory_path() /
                ("qv-smtp-" + std::to_string(::getpid()) + "-" + std::to_string(port_) + ".log");
    std::vector<std::string> argv = {kPython, script.string(), "--port", std::to_string(port_)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorLog_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = ::posix_spawn(&pid_, kPython, &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      if (error) *error = std::string("cannot run python3: ") + std::strerror(rc);
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;  // ended early (port taken?): try again
      }
      if (PortAnswers(port_)) return true;
      ::usleep(50 * 1000);
    }
    if (error) *error = "the mail server did not come up: " + ReadFile(errorLog_);
    Stop();
  }
  return false;
}

void PythonSmtpServer::Stop() {
  EndChildProcess(pid_);
  pid_ = -1;
  if (!errorLog_.empty()) {
    std::error_code ec;
    std::filesystem::remove(errorLog_, ec);
    errorLog_.clear();
  }
}

// ---------------------------------------------------------------- helpers

std::filesystem::path TestServerScript(const std::string& name) {
  return SourceFolder() / "tests" / "connectors" / "servers" / name;
}

bool MakeThrowAwayCertificate(const std::filesystem::path& folder, std::string* error, const std::string& alsoNames) {
  const std::string names = "subjectAltName=IP:127.0.0.1" + (alsoNames.empty() ? "" : ",DNS:" + alsoNames);
  return RunProgram({kOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                     "/CN=127.0.0.1", "-addext", names, "-keyout",
                     (folder / "key.pem").string(), "-out", (folder / "cert.pem").string()},
                    error);
}

std::vector<std::string> MaildirMessages(const std::filesystem::path& maildir) {
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(maildir / "new", ec)) {
    files.emplace_back(entry.last_write_time(), entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> messages;
  for (const auto& [time, path] : files) messages.push_back(ReadFile(path));
  return messages;
}

}  // namespace qv::test
