#include "platform/icmp_packet.h"

#include <arpa/inet.h>
// The C library's interface flags before the kernel's (<linux/icmp.h> brings
// <linux/if.h>): in this order the kernel header leaves out what the C
// library defines, so a file compiled in one unit with this one may include
// <net/if.h> too.
#include <net/if.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::icmp {
namespace {

constexpr uint8_t kEchoRequestV4 = 8;
constexpr uint8_t kEchoReplyV4 = 0;
constexpr uint8_t kEchoRequestV6 = 128;
constexpr uint8_t kEchoReplyV6 = 129;

// The errno the kernel gives an ICMP error answer (as in its own error
// conversion), so that raw and datagram sockets report the same numbers.
int ErrorOfIcmpV4(uint8_t type, uint8_t code) {
  if (type == 3) {
    switch (code) {
      case 0: case 6: case 9: case 11: return ENETUNREACH;
      case 2: return ENOPROTOOPT;
      case 3: return ECONNREFUSED;
      case 4: return EMSGSIZE;
      case 5: return EOPNOTSUPP;
      case 7: return EHOSTDOWN;
      case 8: return ENONET;
      default: return EHOSTUNREACH;
    }
  }
  if (type == 12) return EPROTO;
  return EHOSTUNREACH;  // time exceeded and the rest
}

int ErrorOfIcmpV6(uint8_t type, uint8_t code) {
  switch (type) {
    case 1:
      switch (code) {
        case 0: return ENETUNREACH;
        case 1: case 5: case 6: return EACCES;
        case 4: return ECONNREFUSED;
        default: return EHOSTUNREACH;
      }
    case 2: return EMSGSIZE;
    case 4: return EPROTO;
    default: return EHOSTUNREACH;
  }
}

uint16_t Checksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (size % 2 != 0) sum += static_cast<uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

int OpenSocket(int family, IcmpSocketKind kind) {
  const int type = kind == IcmpSocketKind::kRaw ? SOCK_RAW : SOCK_DGRAM;
  const int protocol = family == AF_INET ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);
  const int fd = socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
  if (fd < 0) return fd;
  const int on = 1;
  if (family == AF_INET) {
    setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    if (kind == IcmpSocketKind::kRaw) {
      // Pass only echo replies and the error answers; our own requests on
      // loopback are dropped here (and skipped by the reader should they pass).
      icmp_filter filter{};
      filter.data = ~((1u << kEchoReplyV4) | (1u << 3) | (1u << 11) | (1u << 12));
      setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
  } else {
    setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &on, sizeof on);
    if (kind == IcmpSocketKind::kRaw) {
      icmp6_filter filter{};
      ICMP6_FILTER_SETBLOCKALL(&filter);
      ICMP6_FILTER_SETPASS(kEchoReplyV6, &filter);
      for (uint8_t t = 1; t <= 4; ++t) ICMP6_FILTER_SETPASS(t, &filter);
      setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    }
  }
  return fd;
}

uint16_t SocketIdentifier(int fd, int family, IcmpSocketKind kind, uint16_t own) {
  if (kind != IcmpSocketKind::kDatagram) return own;
  sockaddr_storage local{};
  socklen_t localSize = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return own;
  return family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port)
                           : ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
}

std::vector<uint8_t> EchoRequest(int family, IcmpSocketKind kind, uint16_t identifier, uint16_t sequence,
                                 std::span<const uint8_t> data) {
  std::vector<uint8_t> packet(8 + data.size());
  packet[0] = family == AF_INET ? kEchoRequestV4 : kEchoRequestV6;
  packet[4] = static_cast<uint8_t>(identifier >> 8);
  packet[5] = static_cast<uint8_t>(identifier);
  packet[6] = static_cast<uint8_t>(sequence >> 8);
  packet[7] = static_cast<uint8_t>(sequence);
  if (!data.empty()) std::memcpy(packet.data() + 8, data.data(), data.size());
  if (family == AF_INET && kind == IcmpSocketKind::kRaw) {
    const uint16_t sum = Checksum(packet.data(), packet.size());
    packet[2] = static_cast<uint8_t>(sum >> 8);
    packet[3] = static_cast<uint8_t>(sum);
  }  // the kernel fills the checksum on datagram sockets and on raw ICMPv6
  return packet;
}

sockaddr_storage SocketAddress(const InetAddress& to, socklen_t& size) {
  sockaddr_storage dest{};
  if (to.IsV4()) {
    auto* sin = reinterpret_cast<sockaddr_in*>(&dest);
    sin->sin_family = AF_INET;
    std::memcpy(&sin->sin_addr, to.bytes.data(), 4);
    size = sizeof(sockaddr_in);
  } else {
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(&dest);
    sin6->sin6_family = AF_INET6;
    std::memcpy(&sin6->sin6_addr, to.bytes.data(), 16);
    sin6->sin6_scope_id = to.scopeId;
    size = sizeof(sockaddr_in6);
  }
  return dest;
}

InetAddress AddressOf(const sockaddr_storage& source) {
  if (source.ss_family == AF_INET) return InetAddress::V4(reinterpret_cast<const sockaddr_in*>(&source)->sin_addr.s_addr);
  if (source.ss_family == AF_INET6) {
    std::array<uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(&source)->sin6_addr, 16);
    return InetAddress::V6(bytes);
  }
  return {};
}

ssize_t Receive(int fd, int flags, std::span<uint8_t> buffer, Received& into) {
  into.data = iovec{buffer.data(), buffer.size()};
  into.message = msghdr{};
  into.message.msg_name = &into.name;
  into.message.msg_namelen = sizeof into.name;
  into.message.msg_iov = &into.data;
  into.message.msg_iovlen = 1;
  into.message.msg_control = into.control;
  into.message.msg_controllen = sizeof into.control;
  return recvmsg(fd, &into.message, flags | MSG_DONTWAIT);
}

Answer ReadPacket(int family, IcmpSocketKind kind, const uint8_t* p, size_t size, const InetAddress& from) {
  Answer answer;
  if (family == AF_INET && kind == IcmpSocketKind::kRaw) {
    // Raw IPv4 sockets receive the IP header too.
    if (size < 20) return answer;
    const size_t headerSize = static_cast<size_t>(p[0] & 0x0F) * 4;
    if (headerSize < 20 || size < headerSize) return answer;
    p += headerSize;
    size -= headerSize;
  }
  if (size < 8) return answer;
  const uint8_t type = p[0];
  const uint8_t code = p[1];
  answer.type = type;
  answer.code = code;
  answer.from = from;
  if (type == (family == AF_INET ? kEchoReplyV4 : kEchoReplyV6)) {
    answer.kind = Answer::Kind::kReply;
    answer.identifier = Read16(p + 4);
    answer.sequence = Read16(p + 6);
    answer.hasIdentifier = answer.hasSequence = true;
    return answer;
  }
  // Datagram sockets get their error answers through the error queue.
  if (kind != IcmpSocketKind::kRaw) return answer;
  // An error answer quotes the offending packet: its IP header and at
  // least the first 8 bytes of our echo request.
  const uint8_t* quoted = p + 8;
  const size_t quotedSize = size - 8;
  if (family == AF_INET) {
    if (type != 3 && type != 11 && type != 12) return answer;
    if (quotedSize < 20) return answer;
    const size_t innerHeader = static_cast<size_t>(quoted[0] & 0x0F) * 4;
    if (innerHeader < 20 || quotedSize < innerHeader + 8 || quoted[9] != IPPROTO_ICMP) return answer;
    uint32_t to = 0;
    std::memcpy(&to, quoted + 16, 4);
    answer.quotedTo = InetAddress::V4(to);
    quoted += innerHeader;
    if (quoted[0] != kEchoRequestV4) return answer;
    answer.error = ErrorOfIcmpV4(type, code);
  } else {
    if (type < 1 || type > 4) return answer;
    if (quotedSize < 40 + 8 || quoted[6] != IPPROTO_ICMPV6) return answer;
    std::array<uint8_t, 16> to{};
    std::memcpy(to.data(), quoted + 24, 16);
    answer.quotedTo = InetAddress::V6(to);
    quoted += 40;
    if (quoted[0] != kEchoRequestV6) return answer;
    answer.error = ErrorOfIcmpV6(type, code);
  }
  answer.kind = Answer::Kind::kError;
  answer.identifier = Read16(quoted + 4);
  answer.sequence = Read16(quoted + 6);
  answer.hasIdentifier = answer.hasSequence = true;
  return answer;
}

Answer ReadQueuedError(const msghdr& message, const uint8_t* data, size_t size) {
  Answer answer;
  for (const cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(const_cast<msghdr*>(&message),
                                                                                  const_cast<cmsghdr*>(c))) {
    const bool v4 = c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR;
    const bool v6 = c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR;
    if (!v4 && !v6) continue;
    sock_extended_err err{};
    std::memcpy(&err, CMSG_DATA(c), sizeof err);
    if (err.ee_origin != SO_EE_ORIGIN_ICMP && err.ee_origin != SO_EE_ORIGIN_ICMP6) continue;
    // The queued payload is the request the error answers.
    if (size >= 8) {
      answer.sequence = Read16(data + 6);
      answer.hasSequence = true;
    }
    const auto* source = reinterpret_cast<const sockaddr*>(
        SO_EE_OFFENDER(reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c))));
    if (source->sa_family == AF_INET) {
      sockaddr_in sin{};
      std::memcpy(&sin, source, sizeof sin);
      answer.from = InetAddress::V4(sin.sin_addr.s_addr);
    } else if (source->sa_family == AF_INET6) {
      sockaddr_in6 sin6{};
      std::memcpy(&sin6, source, sizeof sin6);
      std::array<uint8_t, 16> bytes{};
      std::memcpy(bytes.data(), &sin6.sin6_addr, 16);
      answer.from = InetAddress::V6(bytes, sin6.sin6_scope_id);
    }
    answer.kind = Answer::Kind::kError;
    answer.error = static_cast<int>(err.ee_errno);
    answer.type = err.ee_type;
    answer.code = err.ee_code;
    return answer;
  }
  return answer;
}

}  // namespace qv::icmp
