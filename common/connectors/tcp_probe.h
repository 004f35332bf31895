// TcpProbe: does a TCP port accept a connection? One non-blocking connect per
// call, waited for with poll up to a time-out, then closed again without a
// byte sent. The batch workers' port probes use it, through a TcpConnector
// so that a sweep can hand back connections it made beforehand.
//
// The two halves of a probe (StartTcpConnect, TcpConnectResult) serve a
// sweep that keeps many connections in flight.
//
// Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/inet_address.h"
#include "platform/unique_fd.h"

namespace qv {

// True when a connection to `address` and `port` was established within
// `timeoutMs` (0 or less: the connect's own answer only). A refused,
// unreachable or silent port, and a socket that could not be made, answer
// false.
bool TcpProbe(const InetAddress& address, uint16_t port, int timeoutMs);

// A connection started without waiting: either its outcome at once, or the
// socket to poll for writing until it is settled.
struct TcpConnectStart {
  std::optional<bool> outcome;
  UniqueFd socket;
};
TcpConnectStart StartTcpConnect(const InetAddress& address, uint16_t port);
// The outcome of a started connection once its socket polled writable (or
// with an error).
bool TcpConnectResult(int socket);

// Where port probes go; tests and sweeps put their own behind it.
class TcpConnector {
 public:
  virtual ~TcpConnector() = default;
  // As TcpProbe.
  virtual bool Connect(const InetAddress& address, uint16_t port, int timeoutMs) = 0;
};

// TcpProbe itself; one process-wide instance.
TcpConnector& DefaultTcpConnector();

}  // namespace qv
