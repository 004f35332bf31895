// SMTP servers for tests, on 127.0.0.1 only.
//
// ScriptedSmtpServer is a small in-process server that speaks just enough
// SMTP for a client and can be told to fail at one step (greeting, hello,
// authentication, sender, recipient, data, end of data, quit), for the first
// N connections or always. It offers AUTH (PLAIN and LOGIN) and STARTTLS on
// request, refuses STARTTLS itself (it has no TLS), refuses a mail with a
// line over 998 bytes ("500 Line too long", as real servers do) and records
// every line a client sent, the connections and the mails it accepted. It
// runs on its own thread from Start() to Stop() (also run by the destructor),
// one connection at a time; the records may be read from the test's thread
// at any time.
//
// PythonSmtpServer runs a server script (aiosmtpd) with /usr/bin/python3 as a
// child process on a free port and waits until the port answers; Stop()
// signals that process by its id and waits for it.
//
// MakeThrowAwayCertificate writes a self-signed certificate and key for
// 127.0.0.1 with openssl.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace qv::test {

class ScriptedSmtpServer {
 public:
  // kHangUp closes the connection at once, without a greeting (a server
  // that is down behind a listening port); kSilent says nothing and waits
  // until the client gives up (a server that hangs).
  enum class FailAt { kNothing, kHangUp, kSilent, kGreeting, kHelo, kAuth, kMailFrom, kRcpt, kData, kEndOfData, kQuit, kCloseAtQuit };
  struct Options {
    FailAt failAt = FailAt::kNothing;
    int failingConnections = -1;  // how many connections fail; -1 all
    bool offerAuth = false;
    bool offerStartTls = false;
  };

  ScriptedSmtpServer() : ScriptedSmtpServer(Options{}) {}
  explicit ScriptedSmtpServer(Options options) : options_(options) {}
  ~ScriptedSmtpServer();
  ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
  ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

  bool Start(std::string* error = nullptr);
  void Stop();
  int Port() const { return listener_.Port(); }

  int Connections() const { return connections_; }
  // Mails whose end of data was answered with 250.
  int MailsAccepted() const { return mailsAccepted_; }
  // Every line received outside DATA, in order, as sent.
  std::vector<std::string> Lines() const;
  // The data of the accepted mails (dot-stuffing removed, CR LF kept).
  std::vector<std::string> Mails() const;

 private:
  void Accept(int fd);
  void Converse(int fd, bool failing);

  Options options_;
  std::atomic<int> connections_{0};
  std::atomic<int> mailsAccepted_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::string> mails_;
  LoopbackListener listener_;
};

class PythonSmtpServer {
 public:
  PythonSmtpServer() = default;
  ~PythonSmtpServer();
  PythonSmtpServer(const PythonSmtpServer&) = delete;
  PythonSmtpServer& operator=(const PythonSmtpServer&) = delete;

  // Runs `script` with "--port <free port>" (or `port` when given, to bring
  // a server back where it was) followed by `args`; false with a reason (and
  // the script's error output) when the port does not answer within 15
  // seconds.
  bool Start(const std::filesystem::path& script, const std::vector<std::string>& args, std::string* error = nullptr,
             int port = 0);
  void Stop();
  int Port() const { return port_; }
  static bool Available();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path errorLog_;
};

// A script of tests/connectors/servers in the source tree (QV_SOURCE_DIR).
std::filesystem::path TestServerScript(const std::string& name);

// Writes "cert.pem" and "key.pem" (self-signed, for IP 127.0.0.1 and, when
// given, the host name `alsoNames`, one day) into `folder`; false with a
// reason when openssl fails.
bool MakeThrowAwayCertificate(const std::filesystem::path& folder, std::string* error = nullptr,
                              const std::string& alsoNames = "");

// The files of a maildir's "new" folder, read whole, oldest first.
std::vector<std::string> MaildirMessages(const std::filesystem::path& maildir);

}  // namespace qv::test
