// ICMP echo (ping) over IPv4 and IPv6 behind one small interface.
//
// An IcmpEchoBackend says which kind of ICMP socket this process may use for
// a family and opens an IcmpEchoChannel, which sends one echo request at a
// time and waits for the matching answer. LinuxIcmpEcho is the real backend:
//   - ICMP datagram sockets (SOCK_DGRAM with IPPROTO_ICMP / IPPROTO_ICMPV6)
//     where net.ipv4.ping_group_range admits the process's group (the same
//     setting governs both families). The kernel puts its own identifier into
//     each request, so replies are matched on that identifier (the socket's
//     local "port") and the sequence number; error answers (unreachable, time
//     exceeded) arrive on the socket's error queue.
//   - raw sockets (SOCK_RAW), which need root or cap_net_raw. Replies are
//     matched on our own identifier, the sequence number and the source; a
//     raw IPv4 socket on loopback also sees its own requests, which are
//     skipped; error answers are recognised by their ICMP type and the
//     request header they quote.
// Tests put a scripted backend behind the same interface.
//
// Sweeps: a backend may also open an IcmpSweepChannel, one socket that keeps
// many echo requests in flight at once (requests to many targets, answers
// matched to them by identifier and sequence number as the one-at-a-time
// channel matches its one); a backend without one answers EOPNOTSUPP and
// its callers send one request at a time.
//
// Error numbers: a time-out is ETIMEDOUT; an error answer carries the errno
// that the kernel gives the same ICMP type and code (EHOSTUNREACH,
// ENETUNREACH, ECONNREFUSED, EACCES, EMSGSIZE, EPROTO, ...); a failed system
// call carries its own errno.
//
// Thread-safety: a backend may be used from any thread; a channel belongs to
// one thread at a time.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/inet_address.h"

namespace qv {

enum class IcmpSocketKind : uint8_t { kNone = 0, kDatagram = 1, kRaw = 2 };

// "datagram", "raw" or "none".
const char* IcmpSocketKindName(IcmpSocketKind kind);

struct IcmpProbe {
  IcmpSocketKind kind = IcmpSocketKind::kNone;
  int error = 0;  // with kNone: the errno of the last refusal (EACCES/EPERM: not allowed)
};

enum class IcmpEchoStatus { kReply, kTimedOut, kUnreachable, kFailed };

struct IcmpEchoReply {
  IcmpEchoStatus status = IcmpEchoStatus::kFailed;
  uint32_t roundTripMs = 0;  // from sending until the answer (kReply, kUnreachable)
  int error = 0;             // 0 for kReply; see the header comment otherwise
  uint8_t icmpType = 0;      // of the answer (reply or error message)
  uint8_t icmpCode = 0;
  InetAddress from;          // who answered: the target, or a router for an error
};

inline constexpr int kIcmpTimeoutError = ETIMEDOUT;

// The outcome of a request that got no answer in time.
inline IcmpEchoReply IcmpTimeoutReply() {
  IcmpEchoReply reply;
  reply.status = IcmpEchoStatus::kTimedOut;
  reply.error = kIcmpTimeoutError;
  return reply;
}

class IcmpEchoChannel {
 public:
  virtual ~IcmpEchoChannel() = default;
  virtual IcmpSocketKind Kind() const = 0;
  // Sends one echo request to `to` (of the channel's family) carrying `data`,
  // with the given time to live / hop limit (1-255; 0 keeps the system's
  // default), and waits up to timeoutMs for its answer.
  virtual IcmpEchoReply Echo(const InetAddress& to, std::span<const uint8_t> data, int hopLimit,
                             uint32_t timeoutMs) = 0;
  // Waits `pause` on `clock` before the next request of a series (the pause
  // between IPv4 attempts). A channel that hands back answers a sweep
  // recorded, which kept the pause itself, returns at once.
  virtual void PauseBeforeNext(Clock& clock, std::chrono::milliseconds pause) { clock.SleepFor(pause); }
};

// One answer a sweep channel read: the sequence number Send gave the
// request it answers, and the outcome as Echo gives it (kReply or
// kUnreachable; the round trip from that request's Send to the answer's
// arrival).
struct IcmpSweepAnswer {
  uint16_t sequence = 0;
  IcmpEchoReply reply;
};

// Many echo requests in flight on one socket of one family. Send returns at
// once; Read collects the answers that have come, without waiting; the
// caller polls Descriptor() for them and gives up on a request with Forget
// once its time-out has passed (a late answer is then dropped).
class IcmpSweepChannel {
 public:
  virtual ~IcmpSweepChannel() = default;
  virtual IcmpSocketKind Kind() const = 0;
  // Polls readable when answers wait; writable when Send can take more.
  virtual int Descriptor() const = 0;
  // Sends one echo request to `to` carrying `data` with the hop limit (as
  // Echo) and answers 0 with its sequence number in `sequence`; EAGAIN when
  // the socket takes nothing now (try again once it polls writable); else
  // the errno with which the system refused it (Echo's kFailed).
  virtual int Send(const InetAddress& to, std::span<const uint8_t> data, int hopLimit, uint16_t& sequence) = 0;
  // Appends every answer waiting that answers a request still in flight;
  // that request is then done.
  virtual void Read(std::vector<IcmpSweepAnswer>& answers) = 0;
  virtual void Forget(uint16_t sequence) = 0;
};

class IcmpEchoBackend {
 public:
  virtual ~IcmpEchoBackend() = default;
  // Which socket kind a channel of this family (AF_INET, AF_INET6) would use.
  virtual IcmpProbe Probe(int family) = 0;
  // A channel, or null with the errno of the refusal in `error`.
  virtual std::unique_ptr<IcmpEchoChannel> Open(int family, int& error) = 0;
  // A sweep channel of the family, or null with the errno of the refusal in
  // `error` (EOPNOTSUPP: this backend sends one request at a time).
  virtual std::unique_ptr<IcmpSweepChannel> OpenSweep(int family, int& error);
};

enum class IcmpSocketChoice { kAny, kDatagramOnly, kRawOnly };

class LinuxIcmpEcho : public IcmpEchoBackend {
 public:
  // kAny tries datagram sockets first, then raw sockets.
  explicit LinuxIcmpEcho(IcmpSocketChoice choice = IcmpSocketChoice::kAny) : choice_(choice) {}
  IcmpProbe Probe(int family) override;
  std::unique_ptr<IcmpEchoChannel> Open(int family, int& error) override;
  std::unique_ptr<IcmpSweepChannel> OpenSweep(int family, int& error) override;

 private:
  // The first socket of the kinds this backend may use, or -1 with the
  // errno ("not allowed" in preference to a later error).
  int OpenAllowedSocket(int family, IcmpSocketKind& kind, int& error) const;

  IcmpSocketChoice choice_;
};

// The process-wide real backend (kAny).
IcmpEchoBackend& DefaultIcmpEcho();

// Whether an errno from opening an ICMP socket means "not allowed".
bool IsIcmpPermissionError(int error);

// One line an administrator can act on when no ICMP socket is allowed.
std::string IcmpPermissionHint();

}  // namespace qv
