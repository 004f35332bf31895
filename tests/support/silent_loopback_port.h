// Ports on 127.0.0.1 that never answer: a TCP port that never takes a
// connect and a UDP port that takes datagrams and sends nothing back. The
// tests of time-outs use them instead of an address off this machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace qv::test {

// A TCP port on 127.0.0.1 whose accept queue is full, so a connect to it
// gets no answer until it gives up: a listener with a backlog of 0 and the
// connections that filled it.
class SilentLoopbackPort {
 public:
  SilentLoopbackPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 4; ++i) {
      const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
      clients_.push_back(client);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~SilentLoopbackPort() {
    for (const int fd : clients_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  SilentLoopbackPort(const SilentLoopbackPort&) = delete;
  SilentLoopbackPort& operator=(const SilentLoopbackPort&) = delete;
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> clients_;
};

// A UDP port on 127.0.0.1 that takes datagrams and never answers (an SNMP
// agent that stays silent).
class SilentUdpPort {
 public:
  SilentUdpPort() { fd_ = BindLoopback(SOCK_DGRAM, port_); }
  ~SilentUdpPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentUdpPort(const SilentUdpPort&) = delete;
  SilentUdpPort& operator=(const SilentUdpPort&) = delete;
  int Port() const { return port_; }
  // "127.0.0.1:<port>", a device text the login test takes.
  std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace qv::test
