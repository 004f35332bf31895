// A WS-Management stand-in for tests, on 127.0.0.1 and a free port: the
// service of a Windows machine as the WinRM provider meets it.
//
// It serves each connection on a thread of its own, as a Windows machine
// serves several clients (and one client's second login) at once, keeping
// each open so that NTLM's handshake authenticates the connection, in one of
// two tiers:
//  - sealed HTTP: the server side of NTLM for one known user and password
//    (NEGOTIATE -> CHALLENGE with a timestamp -> AUTHENTICATE, whose NTLMv2
//    proof, session key and MIC it checks), then every body sealed in the
//    multipart/encrypted framing both ways;
//  - TLS (OpenSSL, a certificate of MakeThrowAwayCertificate): Basic, or
//    NTLM without sealing.
//
// It checks the header of every request (To, ResourceURI, ReplyTo, Action,
// MessageID, MaxEnvelopeSize, Locale, DataLocale, OperationTimeout) and
// notes what is missing in Problems(). It answers from envelopes recorded
// in tests/data/winrm/ (see its README): Identify, Enumerate with pages of
// MaxElements items, Pull, Release, Get, Invoke of the methods it has an
// answer for, and faults (an unknown class, an unknown namespace, access
// denied). A test may add instances of a class in code, make the n-th
// authenticated request answer 401 (the client must authenticate again),
// let requests of one action never be answered, or answer every request of
// one action with a fault file.
//
// Started and stopped by each test; its records may be read from the
// test's thread at any time.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace qv::test {

class WinrmTestServer {
 public:
  enum class Tier { kSealedHttp, kTls };

  struct Options {
    Tier tier = Tier::kSealedHttp;
    // The login it accepts: a user of the machine "WINPC".
    std::string user = "auditor";
    std::string password = "Tr1cky&Secret";
    bool basic = false;               // TLS: Basic in place of NTLM
    std::filesystem::path certFolder;  // TLS: cert.pem and key.pem
  };

  struct Request {
    std::string action;
    std::string resourceUri;
    std::vector<std::pair<std::string, std::string>> selectors;
    std::string filter;  // the WQL of an Enumerate
    int maxElements = 0;
    std::string body;    // the plain envelope
    bool sealed = false;
  };

  WinrmTestServer();
  ~WinrmTestServer();
  WinrmTestServer(const WinrmTestServer&) = delete;
  WinrmTestServer& operator=(const WinrmTestServer&) = delete;

  bool Start(Options options, std::string* error = nullptr);
  void Stop();
  int Port() const { return listener_.Port(); }

  // Instance elements (each a whole element declaring its namespaces) of a
  // class of a namespace ("root/cimv2"), in place of the recorded file.
  void SetInstances(const std::string& namespacePath, const std::string& className, std::vector<std::string> items);
  // The n-th authenticated request (counted from 1) answers 401 and the
  // connection loses its login.
  void RequireReauthenticationAt(int request);
  // Requests of the action (its last part: "Pull", "Enumerate", ...) are
  // never answered.
  void StallAction(const std::string& action);
  // Requests of the action answer the fault file (tests/data/winrm/<file>).
  void FaultAction(const std::string& action, const std::string& faultFile);

  // Sealed HTTP: how later replies are damaged (a changed byte after
  // sealing, or no sealing at all).
  enum class ReplyDamage { kNone, kBadSignature, kUnsealed };
  void DamageReplies(ReplyDamage damage);

  std::vector<Request> Requests() const;
  std::vector<std::string> Problems() const;
  int Handshakes() const { return handshakes_; }
  int Connections() const { return connections_; }

  struct Impl;

 private:
  void Serve(int fd);

  std::unique_ptr<Impl> impl_;
  LoopbackListener listener_;
  std::mutex connectionsLock_;
  std::vector<std::thread> connectionThreads_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> handshakes_{0};
  std::atomic<int> connections_{0};
};

// tests/data/winrm/ in the source tree.
std::filesystem::path WinrmDataFolder();

}  // namespace qv::test
