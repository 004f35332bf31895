// TcpProbe: does a TCP port accept a connection? One non-blocking connect per
// call, waited for with poll up to a time-out, then closed again without a
// byte sent. The batch workers' port probes use it.
//
// Stateless; safe from any thread.
#pragma once

#include <cstdint>

#include "platform/inet_address.h"

namespace qv {

// True when a connection to `address` and `port` was established within
// `timeoutMs` (0 or less: the connect's own answer only). A refused,
// unreachable or silent port, and a socket that could not be made, answer
// false.
bool TcpProbe(const InetAddress& address, uint16_t port, int timeoutMs);

}  // namespace qv
