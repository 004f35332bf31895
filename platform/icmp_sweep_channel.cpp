#include "platform/icmp_sweep_channel.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/icmp_packet.h"

namespace qv {
namespace {

// Room for the answers of a few hundred requests that arrive together.
constexpr int kReceiveBuffer = 1 << 20;
// Messages read per Read, so that a flood cannot hold the caller.
constexpr int kReadsPerCall = 4096;

timespec ArrivalTime(const msghdr& message) {
  for (const cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr;
       c = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(c))) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec arrived{};
      std::memcpy(&arrived, CMSG_DATA(c), sizeof arrived);
      return arrived;
    }
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

uint32_t MillisecondsBetween(const timespec& from, const timespec& to) {
  const int64_t nanoseconds =
      (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1000000000 + (static_cast<int64_t>(to.tv_nsec) - from.tv_nsec);
  return nanoseconds <= 0 ? 0 : static_cast<uint32_t>(nanoseconds / 1000000);
}

}  // namespace

LinuxIcmpSweepChannel::LinuxIcmpSweepChannel(int fd, int family, IcmpSocketKind kind, uint16_t identifier,
                                             uint16_t firstSequence)
    : fd_(fd), family_(family), kind_(kind), ownIdentifier_(identifier), identifier_(identifier),
      sequence_(firstSequence) {
  const int on = 1;
  setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  const int size = kReceiveBuffer;
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
}

LinuxIcmpSweepChannel::~LinuxIcmpSweepChannel() { close(fd_); }

int LinuxIcmpSweepChannel::Send(const InetAddress& to, std::span<const uint8_t> data, int hopLimit,
                                uint16_t& sequence) {
  if (to.family != family_) return EAFNOSUPPORT;
  if (inFlight_.size() >= 0xFFFF) return EAGAIN;
  do {
    ++sequence_;
  } while (inFlight_.count(sequence_) != 0);
  // 0 keeps the system's default, which -1 restores after another value.
  const int hops = hopLimit > 0 ? std::min(hopLimit, 255) : -1;
  if (hops != hopLimit_) {
    if (family_ == AF_INET) {
      setsockopt(fd_, SOL_IP, IP_TTL, &hops, sizeof hops);
    } else {
      setsockopt(fd_, SOL_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops);
    }
    hopLimit_ = hops;
  }
  const std::vector<uint8_t> packet = icmp::EchoRequest(family_, kind_, ownIdentifier_, sequence_, data);
  socklen_t destSize = 0;
  const sockaddr_storage dest = icmp::SocketAddress(to, destSize);
  timespec sent{};
  clock_gettime(CLOCK_REALTIME, &sent);
  if (sendto(fd_, packet.data(), packet.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&dest), destSize) <
      0) {
    const int error = errno;
    return error == EWOULDBLOCK ? EAGAIN : error;
  }
  if (!identifierKnown_) {
    // A datagram socket gets its identifier (its local "port") at the first send.
    identifier_ = icmp::SocketIdentifier(fd_, family_, kind_, ownIdentifier_);
    identifierKnown_ = true;
  }
  inFlight_[sequence_] = InFlight{to, sent};
  sequence = sequence_;
  return 0;
}

void LinuxIcmpSweepChannel::Read(std::vector<IcmpSweepAnswer>& answers) {
  ReadErrorQueue(answers);
  ReadPackets(answers);
}

void LinuxIcmpSweepChannel::ReadPackets(std::vector<IcmpSweepAnswer>& answers) {
  std::vector<uint8_t> buffer(65536 + 128);
  icmp::Received received;
  for (int i = 0; i < kReadsPerCall; ++i) {
    const ssize_t n = icmp::Receive(fd_, 0, buffer, received);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const icmp::Answer answer =
        icmp::ReadPacket(family_, kind_, buffer.data(), static_cast<size_t>(n), icmp::AddressOf(received.name));
    if (answer.kind == icmp::Answer::Kind::kNone || answer.identifier != identifier_) continue;
    const auto request = inFlight_.find(answer.sequence);
    if (request == inFlight_.end()) continue;
    const InetAddress& to = request->second.to;
    if (answer.kind == icmp::Answer::Kind::kReply) {
      if (answer.from.family == to.family && answer.from.bytes != to.bytes) continue;
      Answer(answer, IcmpEchoStatus::kReply, ArrivalTime(received.message), answers);
    } else if (answer.quotedTo.bytes == to.bytes) {
      Answer(answer, IcmpEchoStatus::kUnreachable, ArrivalTime(received.message), answers);
    }
  }
}

void LinuxIcmpSweepChannel::ReadErrorQueue(std::vector<IcmpSweepAnswer>& answers) {
  uint8_t data[512];
  icmp::Received received;
  for (int i = 0; i < kReadsPerCall; ++i) {
    const ssize_t n = icmp::Receive(fd_, MSG_ERRQUEUE, data, received);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const icmp::Answer answer = icmp::ReadQueuedError(received.message, data, static_cast<size_t>(n));
    // Without the quoted sequence number the error cannot be told apart.
    if (answer.kind != icmp::Answer::Kind::kError || !answer.hasSequence) continue;
    if (inFlight_.count(answer.sequence) == 0) continue;
    Answer(answer, IcmpEchoStatus::kUnreachable, ArrivalTime(received.message), answers);
  }
}

void LinuxIcmpSweepChannel::Answer(const icmp::Answer& answer, IcmpEchoStatus status, const timespec& arrived,
                                   std::vector<IcmpSweepAnswer>& answers) {
  const auto request = inFlight_.find(answer.sequence);
  IcmpSweepAnswer found;
  found.sequence = answer.sequence;
  found.reply.status = status;
  found.reply.error = status == IcmpEchoStatus::kReply ? 0 : answer.error;
  found.reply.icmpType = answer.type;
  found.reply.icmpCode = answer.code;
  found.reply.from = answer.from;
  found.reply.roundTripMs = MillisecondsBetween(request->second.sent, arrived);
  answers.push_back(found);
  inFlight_.erase(request);
}

}  // namespace qv
