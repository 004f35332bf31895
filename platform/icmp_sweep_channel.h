// LinuxIcmpSweepChannel: the real IcmpSweepChannel (icmp_echo.h) on one ICMP
// socket of one family, datagram or raw as the backend chose. Each Send gets
// a sequence number that no request still in flight holds; an answer counts
// when it carries the socket's identifier and the sequence number of a
// request in flight and comes from that request's target (an echo reply) or
// quotes it (an error answer). The socket asks the kernel for the arrival
// time of every packet, so a round trip is measured to the answer's arrival
// even when it is read later; its receive buffer is widened so that the
// answers of a few hundred requests sent at once all fit.
//
// Made by LinuxIcmpEcho::OpenSweep. One thread at a time.
#pragma once

#include <time.h>

#include <cstdint>
#include <unordered_map>

#include "platform/icmp_echo.h"
#include "platform/icmp_packet.h"

namespace qv {

class LinuxIcmpSweepChannel : public IcmpSweepChannel {
 public:
  // Takes ownership of `fd`, an ICMP socket set up by icmp::OpenSocket; the
  // identifier serves raw sockets, the sequence numbers start after
  // `firstSequence`.
  LinuxIcmpSweepChannel(int fd, int family, IcmpSocketKind kind, uint16_t identifier, uint16_t firstSequence);
  ~LinuxIcmpSweepChannel() override;
  LinuxIcmpSweepChannel(const LinuxIcmpSweepChannel&) = delete;
  LinuxIcmpSweepChannel& operator=(const LinuxIcmpSweepChannel&) = delete;

  IcmpSocketKind Kind() const override { return kind_; }
  int Descriptor() const override { return fd_; }
  int Send(const InetAddress& to, std::span<const uint8_t> data, int hopLimit, uint16_t& sequence) override;
  void Read(std::vector<IcmpSweepAnswer>& answers) override;
  void Forget(uint16_t sequence) override { inFlight_.erase(sequence); }

 private:
  struct InFlight {
    InetAddress to;
    timespec sent{};
  };

  void ReadPackets(std::vector<IcmpSweepAnswer>& answers);
  void ReadErrorQueue(std::vector<IcmpSweepAnswer>& answers);
  // Adds the outcome of the request the answer belongs to and ends that
  // request.
  void Answer(const icmp::Answer& answer, IcmpEchoStatus status, const timespec& arrived,
              std::vector<IcmpSweepAnswer>& answers);

  int fd_;
  int family_;
  IcmpSocketKind kind_;
  uint16_t ownIdentifier_;
  uint16_t identifier_;
  bool identifierKnown_ = false;
  uint16_t sequence_;
  int hopLimit_ = 0;
  std::unordered_map<uint16_t, InFlight> inFlight_;
};

}  // namespace qv
