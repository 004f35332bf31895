#include "platform/icmp_echo.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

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

int OpenSocket(int family, IcmpSocketKind kind) {
  const int type = kind == IcmpSocketKind::kRaw ? SOCK_RAW : SOCK_DGRAM;
  const int protocol = family == AF_INET ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);
  return socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
}

std::atomic<uint32_t> gChannelCounter{0};

class LinuxChannel : public IcmpEchoChannel {
 public:
  LinuxChannel(int fd, int family, IcmpSocketKind kind) : fd_(fd), family_(family), kind_(kind) {
    const uint32_t n = gChannelCounter.fetch_add(1);
    identifier_ = static_cast<uint16_t>((static_cast<uint32_t>(getpid()) * 2654435761u) ^ (n * 40503u));
    sequence_ = static_cast<uint16_t>(n * 977u);
    const int on = 1;
    if (family_ == AF_INET) {
      setsockopt(fd_, SOL_IP, IP_RECVERR, &on, sizeof on);
      if (kind_ == IcmpSocketKind::kRaw) {
        // Pass only echo replies and the error answers; our own requests on
        // loopback are dropped here (and skipped below should they pass).
        icmp_filter filter{};
        filter.data = ~((1u << kEchoReplyV4) | (1u << 3) | (1u << 11) | (1u << 12));
        setsockopt(fd_, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
      }
    } else {
      setsockopt(fd_, SOL_IPV6, IPV6_RECVERR, &on, sizeof on);
      if (kind_ == IcmpSocketKind::kRaw) {
        icmp6_filter filter{};
        ICMP6_FILTER_SETBLOCKALL(&filter);
        ICMP6_FILTER_SETPASS(kEchoReplyV6, &filter);
        for (uint8_t t = 1; t <= 4; ++t) ICMP6_FILTER_SETPASS(t, &filter);
        setsockopt(fd_, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
      }
    }
  }
  ~LinuxChannel() override { close(fd_); }

  IcmpSocketKind Kind() const override { return kind_; }

  IcmpEchoReply Echo(const InetAddress& to, std::span<const uint8_t> data, int hopLimit,
                     uint32_t timeoutMs) override {
    IcmpEchoReply result;
    if (to.family != family_) {
      result.error = EAFNOSUPPORT;
      return result;
    }
    if (hopLimit > 0) {
      const int hops = hopLimit > 255 ? 255 : hopLimit;
      if (family_ == AF_INET) {
        setsockopt(fd_, SOL_IP, IP_TTL, &hops, sizeof hops);
      } else {
        setsockopt(fd_, SOL_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops);
      }
    }
    const uint16_t sequence = ++sequence_;
    std::vector<uint8_t> packet(8 + data.size());
    packet[0] = family_ == AF_INET ? kEchoRequestV4 : kEchoRequestV6;
    packet[4] = static_cast<uint8_t>(identifier_ >> 8);
    packet[5] = static_cast<uint8_t>(identifier_);
    packet[6] = static_cast<uint8_t>(sequence >> 8);
    packet[7] = static_cast<uint8_t>(sequence);
    if (!data.empty()) std::memcpy(packet.data() + 8, data.data(), data.size());
    if (family_ == AF_INET && kind_ == IcmpSocketKind::kRaw) {
      const uint16_t sum = Checksum(packet.data(), packet.size());
      packet[2] = static_cast<uint8_t>(sum >> 8);
      packet[3] = static_cast<uint8_t>(sum);
    }  // the kernel fills the checksum on datagram sockets and on raw ICMPv6

    sockaddr_storage dest{};
    socklen_t destSize = 0;
    if (family_ == AF_INET) {
      auto* sin = reinterpret_cast<sockaddr_in*>(&dest);
      sin->sin_family = AF_INET;
      std::memcpy(&sin->sin_addr, to.bytes.data(), 4);
      destSize = sizeof(sockaddr_in);
    } else {
      auto* sin6 = reinterpret_cast<sockaddr_in6*>(&dest);
      sin6->sin6_family = AF_INET6;
      std::memcpy(&sin6->sin6_addr, to.bytes.data(), 16);
      sin6->sin6_scope_id = to.scopeId;
      destSize = sizeof(sockaddr_in6);
    }

    DrainErrors();
    const auto start = Clock::now();
    if (sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&dest), destSize) < 0) {
      result.error = errno;
      return result;
    }
    // On a datagram socket the kernel chose the identifier: the local "port".
    uint16_t identifier = identifier_;
    if (kind_ == IcmpSocketKind::kDatagram) {
      sockaddr_storage local{};
      socklen_t localSize = sizeof local;
      if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &localSize) == 0) {
        identifier = family_ == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port)
                                        : ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
      }
    }

    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> buffer(65536 + 128);
    for (;;) {
      const auto now = Clock::now();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      pollfd pfd{fd_, POLLIN, 0};
      const int ready = poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
      if (ready < 0) {
        if (errno == EINTR) continue;
        result.error = errno;
        return result;
      }
      if (ready == 0) {
        result.status = IcmpEchoStatus::kTimedOut;
        result.error = kIcmpTimeoutError;
        return result;
      }
      if ((pfd.revents & POLLERR) != 0 && ReadError(sequence, start, result)) return result;
      if ((pfd.revents & POLLIN) != 0 && ReadReply(to, identifier, sequence, start, buffer, result)) {
        return result;
      }
    }
  }

 private:
  static uint32_t Elapsed(Clock::time_point start) {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  }

  void DrainErrors() {
    uint8_t data[512];
    uint8_t control[512];
    for (int i = 0; i < 64; ++i) {
      iovec iov{data, sizeof data};
      msghdr msg{};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      if (recvmsg(fd_, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) break;
    }
  }

  // One message of the error queue; true when it answers this request.
  bool ReadError(uint16_t sequence, Clock::time_point start, IcmpEchoReply& result) {
    uint8_t data[512];
    uint8_t control[512];
    iovec iov{data, sizeof data};
    sockaddr_storage offender{};
    msghdr msg{};
    msg.msg_name = &offender;
    msg.msg_namelen = sizeof offender;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd_, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (n < 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      const bool v4 = c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR;
      const bool v6 = c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR;
      if (!v4 && !v6) continue;
      sock_extended_err err{};
      std::memcpy(&err, CMSG_DATA(c), sizeof err);
      if (err.ee_origin != SO_EE_ORIGIN_ICMP && err.ee_origin != SO_EE_ORIGIN_ICMP6) continue;
      // The queued payload is the request the error answers.
      if (n >= 8 && Read16(data + 6) != sequence) return false;
      const sockaddr* source = SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(c)));
      if (source->sa_family == AF_INET) {
        sockaddr_in sin{};
        std::memcpy(&sin, source, sizeof sin);
        result.from = InetAddress::V4(sin.sin_addr.s_addr);
      } else if (source->sa_family == AF_INET6) {
        sockaddr_in6 sin6{};
        std::memcpy(&sin6, source, sizeof sin6);
        std::array<uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &sin6.sin6_addr, 16);
        result.from = InetAddress::V6(bytes, sin6.sin6_scope_id);
      }
      result.status = IcmpEchoStatus::kUnreachable;
      result.error = static_cast<int>(err.ee_errno);
      result.icmpType = err.ee_type;
      result.icmpCode = err.ee_code;
      result.roundTripMs = Elapsed(start);
      return true;
    }
    return false;
  }

  // One received packet; true when it answers this request.
  bool ReadReply(const InetAddress& to, uint16_t identifier, uint16_t sequence, Clock::time_point start,
                 std::vector<uint8_t>& buffer, IcmpEchoReply& result) {
    sockaddr_storage source{};
    socklen_t sourceSize = sizeof source;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&source), &sourceSize);
    if (n <= 0) return false;
    const uint8_t* p = buffer.data();
    size_t size = static_cast<size_t>(n);
    InetAddress from;
    if (source.ss_family == AF_INET) {
      from = InetAddress::V4(reinterpret_cast<sockaddr_in*>(&source)->sin_addr.s_addr);
    } else if (source.ss_family == AF_INET6) {
      std::array<uint8_t, 16> bytes{};
      std::memcpy(bytes.data(), &reinterpret_cast<sockaddr_in6*>(&source)->sin6_addr, 16);
      from = InetAddress::V6(bytes);
    }
    if (family_ == AF_INET && kind_ == IcmpSocketKind::kRaw) {
      // Raw IPv4 sockets receive the IP header too.
      if (size < 20) return false;
      const size_t headerSize = static_cast<size_t>(p[0] & 0x0F) * 4;
      if (headerSize < 20 || size < headerSize) return false;
      p += headerSize;
      size -= headerSize;
    }
    if (size < 8) return false;
    const uint8_t type = p[0];
    const uint8_t code = p[1];
    const uint8_t replyType = family_ == AF_INET ? kEchoReplyV4 : kEchoReplyV6;
    if (type == replyType) {
      if (Read16(p + 4) != identifier || Read16(p + 6) != sequence) return false;
      if (from.family == to.family && std::memcmp(from.bytes.data(), to.bytes.data(), to.IsV4() ? 4 : 16) != 0) {
        return false;
      }
      result.status = IcmpEchoStatus::kReply;
      result.error = 0;
      result.icmpType = type;
      result.icmpCode = code;
      result.from = from;
      result.roundTripMs = Elapsed(start);
      return true;
    }
    if (kind_ != IcmpSocketKind::kRaw) return false;
    // An error answer quotes the offending packet: its IP header and at
    // least the first 8 bytes of our echo request.
    int error = 0;
    const uint8_t* quoted = p + 8;
    size_t quotedSize = size - 8;
    if (family_ == AF_INET) {
      if (type != 3 && type != 11 && type != 12) return false;
      if (quotedSize < 20) return false;
      const size_t innerHeader = static_cast<size_t>(quoted[0] & 0x0F) * 4;
      if (innerHeader < 20 || quotedSize < innerHeader + 8 || quoted[9] != IPPROTO_ICMP) return false;
      if (std::memcmp(quoted + 16, to.bytes.data(), 4) != 0) return false;
      quoted += innerHeader;
      if (quoted[0] != kEchoRequestV4) return false;
      error = ErrorOfIcmpV4(type, code);
    } else {
      if (type < 1 || type > 4) return false;
      if (quotedSize < 40 + 8 || quoted[6] != IPPROTO_ICMPV6) return false;
      if (std::memcmp(quoted + 24, to.bytes.data(), 16) != 0) return false;
      quoted += 40;
      if (quoted[0] != kEchoRequestV6) return false;
      error = ErrorOfIcmpV6(type, code);
    }
    if (Read16(quoted + 4) != identifier || Read16(quoted + 6) != sequence) return false;
    result.status = IcmpEchoStatus::kUnreachable;
    result.error = error;
    result.icmpType = type;
    result.icmpCode = code;
    result.from = from;
    result.roundTripMs = Elapsed(start);
    return true;
  }

  int fd_;
  int family_;
  IcmpSocketKind kind_;
  uint16_t identifier_ = 0;
  uint16_t sequence_ = 0;
};

}  // namespace

const char* IcmpSocketKindName(IcmpSocketKind kind) {
  switch (kind) {
    case IcmpSocketKind::kDatagram: return "datagram";
    case IcmpSocketKind::kRaw: return "raw";
    case IcmpSocketKind::kNone: break;
  }
  return "none";
}

IcmpProbe LinuxIcmpEcho::Probe(int family) {
  int error = 0;
  auto channel = Open(family, error);
  IcmpProbe probe;
  if (channel) {
    probe.kind = channel->Kind();
  } else {
    probe.error = error;
  }
  return probe;
}

std::unique_ptr<IcmpEchoChannel> LinuxIcmpEcho::Open(int family, int& error) {
  error = 0;
  if (family != AF_INET && family != AF_INET6) {
    error = EAFNOSUPPORT;
    return nullptr;
  }
  int permissionError = 0;
  for (const IcmpSocketKind kind : {IcmpSocketKind::kDatagram, IcmpSocketKind::kRaw}) {
    if (kind == IcmpSocketKind::kDatagram && choice_ == IcmpSocketChoice::kRawOnly) continue;
    if (kind == IcmpSocketKind::kRaw && choice_ == IcmpSocketChoice::kDatagramOnly) continue;
    const int fd = OpenSocket(family, kind);
    if (fd >= 0) return std::make_unique<LinuxChannel>(fd, family, kind);
    error = errno;
    if (IsIcmpPermissionError(error)) permissionError = error;
  }
  // "Not allowed" tells the administrator what to change; report it in
  // preference to a later, less telling error.
  if (permissionError != 0) error = permissionError;
  return nullptr;
}

IcmpEchoBackend& DefaultIcmpEcho() {
  static LinuxIcmpEcho backend;
  return backend;
}

bool IsIcmpPermissionError(int error) { return error == EACCES || error == EPERM; }

std::string IcmpPermissionHint() {
  return "ICMP sockets are not allowed for this process: widen net.ipv4.ping_group_range to include "
         "its group (sysctl -w net.ipv4.ping_group_range=\"0 2147483647\") or grant it cap_net_raw "
         "(setcap cap_net_raw+ep <program>)";
}

}  // namespace qv
