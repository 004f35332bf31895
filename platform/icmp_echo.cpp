#include "platform/icmp_echo.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/icmp_packet.h"
#include "platform/icmp_sweep_channel.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<uint32_t> gChannelCounter{0};

// The identifier and first sequence number of a new channel: different for
// every channel of the process, so that raw sockets, which see every echo
// reply of the machine, tell theirs apart.
void NewChannelNumbers(uint16_t& identifier, uint16_t& sequence) {
  const uint32_t n = gChannelCounter.fetch_add(1);
  identifier = static_cast<uint16_t>((static_cast<uint32_t>(getpid()) * 2654435761u) ^ (n * 40503u));
  sequence = static_cast<uint16_t>(n * 977u);
}

class LinuxChannel : public IcmpEchoChannel {
 public:
  LinuxChannel(int fd, int family, IcmpSocketKind kind) : fd_(fd), family_(family), kind_(kind) {
    NewChannelNumbers(identifier_, sequence_);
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
    const std::vector<uint8_t> packet = icmp::EchoRequest(family_, kind_, identifier_, sequence, data);
    socklen_t destSize = 0;
    const sockaddr_storage dest = icmp::SocketAddress(to, destSize);

    DrainErrors();
    const auto start = Clock::now();
    if (sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&dest), destSize) < 0) {
      result.error = errno;
      return result;
    }
    // On a datagram socket the kernel chose the identifier: the local "port".
    const uint16_t identifier = icmp::SocketIdentifier(fd_, family_, kind_, identifier_);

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
      if (ready == 0) return IcmpTimeoutReply();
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
    icmp::Received received;
    for (int i = 0; i < 64; ++i) {
      if (icmp::Receive(fd_, MSG_ERRQUEUE, data, received) < 0) break;
    }
  }

  static void Fill(const icmp::Answer& answer, IcmpEchoStatus status, Clock::time_point start,
                   IcmpEchoReply& result) {
    result.status = status;
    result.error = status == IcmpEchoStatus::kReply ? 0 : answer.error;
    result.icmpType = answer.type;
    result.icmpCode = answer.code;
    result.from = answer.from;
    result.roundTripMs = Elapsed(start);
  }

  // One message of the error queue; true when it answers this request.
  bool ReadError(uint16_t sequence, Clock::time_point start, IcmpEchoReply& result) {
    uint8_t data[512];
    icmp::Received received;
    const ssize_t n = icmp::Receive(fd_, MSG_ERRQUEUE, data, received);
    if (n < 0) return false;
    const icmp::Answer answer = icmp::ReadQueuedError(received.message, data, static_cast<size_t>(n));
    if (answer.kind != icmp::Answer::Kind::kError || (answer.hasSequence && answer.sequence != sequence)) {
      return false;
    }
    Fill(answer, IcmpEchoStatus::kUnreachable, start, result);
    return true;
  }

  // One received packet; true when it answers this request.
  bool ReadReply(const InetAddress& to, uint16_t identifier, uint16_t sequence, Clock::time_point start,
                 std::vector<uint8_t>& buffer, IcmpEchoReply& result) {
    icmp::Received received;
    const ssize_t n = icmp::Receive(fd_, 0, buffer, received);
    if (n <= 0) return false;
    const icmp::Answer answer =
        icmp::ReadPacket(family_, kind_, buffer.data(), static_cast<size_t>(n), icmp::AddressOf(received.name));
    if (answer.kind == icmp::Answer::Kind::kNone || answer.identifier != identifier || answer.sequence != sequence) {
      return false;
    }
    if (answer.kind == icmp::Answer::Kind::kReply) {
      if (answer.from.family == to.family && answer.from.bytes != to.bytes) return false;
      Fill(answer, IcmpEchoStatus::kReply, start, result);
      return true;
    }
    if (answer.quotedTo.bytes != to.bytes) return false;
    Fill(answer, IcmpEchoStatus::kUnreachable, start, result);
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

int LinuxIcmpEcho::OpenAllowedSocket(int family, IcmpSocketKind& kind, int& error) const {
  error = 0;
  if (family != AF_INET && family != AF_INET6) {
    error = EAFNOSUPPORT;
    return -1;
  }
  int permissionError = 0;
  for (const IcmpSocketKind candidate : {IcmpSocketKind::kDatagram, IcmpSocketKind::kRaw}) {
    if (candidate == IcmpSocketKind::kDatagram && choice_ == IcmpSocketChoice::kRawOnly) continue;
    if (candidate == IcmpSocketKind::kRaw && choice_ == IcmpSocketChoice::kDatagramOnly) continue;
    const int fd = icmp::OpenSocket(family, candidate);
    if (fd >= 0) {
      kind = candidate;
      return fd;
    }
    error = errno;
    if (IsIcmpPermissionError(error)) permissionError = error;
  }
  // "Not allowed" tells the administrator what to change; report it in
  // preference to a later, less telling error.
  if (permissionError != 0) error = permissionError;
  return -1;
}

std::unique_ptr<IcmpEchoChannel> LinuxIcmpEcho::Open(int family, int& error) {
  IcmpSocketKind kind = IcmpSocketKind::kNone;
  const int fd = OpenAllowedSocket(family, kind, error);
  if (fd < 0) return nullptr;
  return std::make_unique<LinuxChannel>(fd, family, kind);
}

std::unique_ptr<IcmpSweepChannel> LinuxIcmpEcho::OpenSweep(int family, int& error) {
  IcmpSocketKind kind = IcmpSocketKind::kNone;
  const int fd = OpenAllowedSocket(family, kind, error);
  if (fd < 0) return nullptr;
  uint16_t identifier = 0;
  uint16_t sequence = 0;
  NewChannelNumbers(identifier, sequence);
  return std::make_unique<LinuxIcmpSweepChannel>(fd, family, kind, identifier, sequence);
}

std::unique_ptr<IcmpSweepChannel> IcmpEchoBackend::OpenSweep(int, int& error) {
  error = EOPNOTSUPP;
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
