// NetFunctions: does a host answer an ICMP echo, and how fast.
//
// One object resolves a host name or address, sends ICMP echo requests over
// IPv4 or IPv6 (switching family when the name resolves to the other one),
// packs the outcome into the 16-bit ping result word (round trip, attempts,
// offline bit) and keeps an error log text that every failing step appends
// to. The batch worker creates one object per ping job and the engine one
// per scanned device.
//
// "Winsock" has nothing to start on Linux: StartWinsock and StopWinsock keep
// only their flag and answers. "Binding ICMP" means finding a usable ICMP
// socket kind for IPv4 (datagram sockets where net.ipv4.ping_group_range
// admits the process, else raw sockets with cap_net_raw); when none is
// allowed, BindIcmp answers -1 with "Ping: Could not load ICMP" and a line
// telling the administrator what to change. The error numbers in the log
// lines are errno values: ETIMEDOUT (110) for an echo without an answer and
// the kernel's number for an error answer (EHOSTUNREACH 113, ENETUNREACH
// 101, ...); see docs/network_functions.md.
//
// The pause between IPv4 attempts goes through the object's Clock, so tests
// hand in a manual clock and never wait through it; a channel that replays
// a sweep's answers (network_sweep.h) skips it, the sweep having kept it.
//
// Thread-safety: an object belongs to one thread at a time and holds no locks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "platform/name_resolver.h"
#include "platform/status.h"

namespace qv {

class NetFunctions {
 public:
  static constexpr int kMaxRoundTrip = 4095;
  static constexpr int kIPv4AttemptPauseMs = 1000;
  static constexpr uint32_t kUnresolvedIPv4 = 0xFFFFFFFF;

  // Both flags off, nothing bound, time to live 127, data size 32; the two
  // caller values are kept for the caller and read by nothing here. The
  // clock must outlive the object.
  NetFunctions(int32_t callerA = 0, int32_t callerB = 0, Clock& clock = SystemClock());
  // Unbinds ICMP without stopping Winsock, then stops Winsock.
  ~NetFunctions();
  NetFunctions(const NetFunctions&) = delete;
  NetFunctions& operator=(const NetFunctions&) = delete;

  // Tests replace the system's ICMP sockets and name resolver; null restores
  // the system's. The objects must outlive this one.
  void SetBackends(IcmpEchoBackend* icmp, NameResolver* resolver);

  // Whether a usable ICMP socket kind exists for IPv4 or IPv6.
  bool Ready();

  // 0 when this object already started Winsock, else 1 (flag set).
  int StartWinsock();
  // 1 when this object had started Winsock (flag cleared), else 0.
  int StopWinsock();
  // 0 when already bound. Otherwise starts Winsock and looks for a usable
  // IPv4 ICMP socket kind: 2 x (the start-up answer) + 1 on success; -1 when
  // no kind is allowed ("Ping: Could not load ICMP"), -2 when opening failed
  // for another reason ("Ping: Binding to ICMP failed"); in both failure
  // cases Winsock is stopped again when this call started it.
  int BindIcmp();
  // 0 when not bound; else unbinds and answers 1, or 2 x StopWinsock() + 1
  // when asked to stop Winsock.
  int UnbindIcmp(bool stopWinsock);

  // Pings `host` and answers the ping result word (also stored through
  // `word` when given): IPv4 first, or IPv6 first with preferIPv6, the other
  // family when the name resolves to it. The last IPv4 address and IPv6 text
  // are cleared first and hold what this ping resolved; a name that did not
  // resolve leaves the last IPv4 address unresolvable whichever family was
  // tried first.
  uint16_t Ping(const std::string& host, int timeoutMs, uint16_t* word, bool preferIPv6, int attempts);
  // Round trip in milliseconds (0..4095); -1 no reply or unresolvable name;
  // -99 the name resolves to an IPv6 address; a negative BindIcmp answer.
  // Waits kIPv4AttemptPauseMs between attempts. `attemptCounter` (optional)
  // is incremented for every request sent.
  int PingIPv4(const std::string& host, int timeoutMs, int32_t* attemptCounter, int attempts);
  // Round trip in milliseconds (0..4095); -1 every attempt failed; -4 name
  // resolution failed; -5 no ICMPv6 socket; -99 the name resolves to an IPv4
  // address. Attempts follow each other without pause.
  int PingIPv6(const std::string& host, int timeoutMs, int32_t* attemptCounter, int attempts);

  // Appends one error line for a system error code (0: the thread's errno)
  // and answers 2; the extended network error 1208 answers 1208.
  int LogError(uint32_t code, const std::string& operation);

  // Why the last echo request of the last ping got no answer, as one line: the
  // system refused to send it (with what to change, where that is known), an
  // error answer came back, or no answer came in time. Ok after an answer and
  // when no request was sent.
  const Status& LastEchoFailure() const { return lastEchoFailure_; }
  // Why the last ping's name did not resolve ("could not resolve <host>:
  // <the resolver's text>"); ok when it resolved.
  const Status& LastResolveFailure() const { return lastResolveFailure_; }

  bool IcmpBound() const { return icmpBound_; }
  bool WinsockStarted() const { return winsockStarted_; }
  IcmpSocketKind IcmpKind() const { return icmpKind_; }
  int32_t CallerA() const { return callerA_; }
  int32_t CallerB() const { return callerB_; }
  // IPv4 only: the time to live (used as 8 bits) and the echo data size in
  // bytes (used as 16 bits), each request's data filled with 0x55.
  int TimeToLive() const { return timeToLive_; }
  void SetTimeToLive(int ttl) { timeToLive_ = ttl; }
  int DataSize() const { return dataSize_; }
  void SetDataSize(int size) { dataSize_ = size; }
  // Network byte order; 0 none, 0xFFFFFFFF unresolvable.
  uint32_t LastIPv4() const { return lastIPv4_; }
  // Eight lower-case groups without leading zeros, never shortened with "::";
  // empty when none.
  const std::string& LastIPv6() const { return lastIPv6_; }
  // Appended to by every failing step and never cleared here; callers may
  // read, append to and clear it.
  std::string& ErrorLog() { return errorLog_; }
  const std::string& ErrorLog() const { return errorLog_; }

  // The IPv6 text form kept as the last IPv6 address.
  static std::string IPv6GroupsText(const InetAddress& address);

 private:
  IcmpEchoBackend& Icmp();
  NameResolver& Resolver();
  void AppendPermissionHint();
  void NoteEchoFailure(const std::string& host, const InetAddress& target, const IcmpEchoReply& reply);
  void NoteResolveFailure(const std::string& host, int code);

  bool icmpBound_ = false;
  bool winsockStarted_ = false;
  int32_t callerB_;
  IcmpSocketKind icmpKind_ = IcmpSocketKind::kNone;  // stands in for the ICMP library handle
  int32_t callerA_;
  int timeToLive_ = 127;
  int dataSize_ = 32;
  uint32_t lastIPv4_ = 0;
  std::string errorLog_;
  std::string lastIPv6_;
  IcmpEchoBackend* icmp_ = nullptr;
  NameResolver* resolver_ = nullptr;
  Clock* clock_;
  Status lastEchoFailure_;
  Status lastResolveFailure_;
};

}  // namespace qv
