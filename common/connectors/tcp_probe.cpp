#include "common/connectors/tcp_probe.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qv {

TcpConnectStart StartTcpConnect(const InetAddress& address, uint16_t port) {
  TcpConnectStart start;
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (address.IsV4()) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    std::memcpy(&v4->sin_addr, address.bytes.data(), 4);
    length = sizeof(sockaddr_in);
  } else if (address.IsV6()) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    std::memcpy(&v6->sin6_addr, address.bytes.data(), 16);
    v6->sin6_scope_id = address.scopeId;
    length = sizeof(sockaddr_in6);
  } else {
    start.outcome = false;
    return start;
  }
  UniqueFd fd(::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.IsOpen()) {
    start.outcome = false;
  } else if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
    start.outcome = true;
  } else if (errno != EINPROGRESS) {
    start.outcome = false;
  } else {
    start.socket = std::move(fd);
  }
  return start;
}

bool TcpConnectResult(int socket) {
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return false;
  return error == 0;
}

bool TcpProbe(const InetAddress& address, uint16_t port, int timeoutMs) {
  TcpConnectStart start = StartTcpConnect(address, port);
  if (start.outcome) return *start.outcome;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd watch{start.socket.Get(), POLLOUT, 0};
    const int ready = ::poll(&watch, 1, left.count() < 0 ? 0 : static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    return TcpConnectResult(start.socket.Get());
  }
}

TcpConnector& DefaultTcpConnector() {
  struct Probe : TcpConnector {
    bool Connect(const InetAddress& address, uint16_t port, int timeoutMs) override {
      return TcpProbe(address, port, timeoutMs);
    }
  };
  static Probe probe;
  return probe;
}

}  // namespace qv
