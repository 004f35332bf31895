// The bytes of ICMP echo on Linux sockets, shared by the channel that sends
// one request at a time and the sweep channel that keeps many in flight:
// opening and setting up a socket, building a request, and reading what a
// socket received: an echo reply, or an error answer that quotes one of our
// requests (on a raw socket in the packet itself, on a datagram socket
// through the error queue). Reading matches nothing; the channels decide
// which request an answer belongs to by its identifier, sequence number and
// addresses.
//
// Stateless functions; safe from any thread.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/icmp_echo.h"
#include "platform/inet_address.h"

namespace qv::icmp {

// A non-blocking ICMP socket of the family and kind with error reporting
// on and, for raw sockets, a filter that passes only echo replies and error
// answers; -1 with errno when the system refuses it.
int OpenSocket(int family, IcmpSocketKind kind);

// The identifier the kernel gave a datagram socket (its local "port"), or
// `own` for a raw socket and when it cannot be read.
uint16_t SocketIdentifier(int fd, int family, IcmpSocketKind kind, uint16_t own);

// An echo request with the identifier, sequence number and data; its
// checksum is filled where the kernel does not fill it (raw IPv4).
std::vector<uint8_t> EchoRequest(int family, IcmpSocketKind kind, uint16_t identifier, uint16_t sequence,
                                 std::span<const uint8_t> data);

// The socket address of `to` (port 0); its size in `size`.
sockaddr_storage SocketAddress(const InetAddress& to, socklen_t& size);
// The address of a received packet's source.
InetAddress AddressOf(const sockaddr_storage& source);

struct Answer {
  enum class Kind { kNone, kReply, kError };
  Kind kind = Kind::kNone;
  uint16_t identifier = 0;   // of the request answered
  uint16_t sequence = 0;
  bool hasSequence = false;  // an error answer may quote too little
  bool hasIdentifier = false;
  InetAddress from;          // who sent the answer: the target, or a router
  InetAddress quotedTo;      // raw error answers: where the quoted request went
  uint8_t type = 0;
  uint8_t code = 0;
  int error = 0;             // error answers: the errno of that ICMP type and code
};

// One message received without waiting: the datagram's source (or, from
// the error queue, the request's destination) and its control data. The
// message points into the object itself, which therefore stays where it is.
struct Received {
  msghdr message{};
  sockaddr_storage name{};
  iovec data{};
  uint8_t control[512]{};
};
// recvmsg into `buffer` with `flags` (MSG_DONTWAIT is added): the size
// read, or -1 with errno.
ssize_t Receive(int fd, int flags, std::span<uint8_t> buffer, Received& into);

// One packet a socket of `family` and `kind` received from `from`.
Answer ReadPacket(int family, IcmpSocketKind kind, const uint8_t* packet, size_t size, const InetAddress& from);

// One message read from a socket's error queue: `data` the queued payload
// (the request the error answers), `message` its control data.
Answer ReadQueuedError(const msghdr& message, const uint8_t* data, size_t size);

}  // namespace qv::icmp
