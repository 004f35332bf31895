#include "common/connectors/net_functions.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/base/system_texts.h"
#include "common/records/ping_result.h"

namespace qv {
namespace {

constexpr uint32_t kExtendedNetworkError = 1208;

bool IsMulticast(const InetAddress& a) {
  return a.IsV6() ? a.bytes[0] == 0xFF : a.IsV4() && (a.bytes[0] & 0xF0) == 0xE0;
}

// What to change when the system refuses to send a request to `target` as
// not valid (EINVAL); empty when the address gives no clue.
std::string InvalidTargetHint(const InetAddress& target) {
  if (IsMulticast(target)) return "this system does not send echo requests to a multicast address";
  if (!target.IsV6()) return {};
  const auto& b = target.bytes;
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80 && target.scopeId == 0) {
    return "a link-local address needs the interface it is reached through, as in " + target.Text() + "%eth0";
  }
  bool mapped = b[10] == 0xFF && b[11] == 0xFF;
  for (int i = 0; i < 10; ++i) mapped = mapped && b[i] == 0;
  if (mapped) {
    return "an IPv4-mapped address is not pinged over IPv6; ping " + std::to_string(b[12]) + "." +
           std::to_string(b[13]) + "." + std::to_string(b[14]) + "." + std::to_string(b[15]) + " instead";
  }
  return {};
}

}  // namespace

NetFunctions::NetFunctions(int32_t callerA, int32_t callerB, Clock& clock)
    : callerB_(callerB), callerA_(callerA), clock_(&clock) {}

NetFunctions::~NetFunctions() {
  UnbindIcmp(false);
  StopWinsock();
}

void NetFunctions::SetBackends(IcmpEchoBackend* icmp, NameResolver* resolver) {
  icmp_ = icmp;
  resolver_ = resolver;
}

IcmpEchoBackend& NetFunctions::Icmp() { return icmp_ != nullptr ? *icmp_ : DefaultIcmpEcho(); }
NameResolver& NetFunctions::Resolver() { return resolver_ != nullptr ? *resolver_ : DefaultNameResolver(); }

bool NetFunctions::Ready() {
  return Icmp().Probe(AF_INET).kind != IcmpSocketKind::kNone ||
         Icmp().Probe(AF_INET6).kind != IcmpSocketKind::kNone;
}

int NetFunctions::StartWinsock() {
  if (winsockStarted_) return 0;
  winsockStarted_ = true;
  return 1;
}

int NetFunctions::StopWinsock() {
  if (!winsockStarted_) return 0;
  winsockStarted_ = false;
  return 1;
}

void NetFunctions::AppendPermissionHint() { errorLog_ += "Ping: " + IcmpPermissionHint() + "\r\n"; }

int NetFunctions::BindIcmp() {
  if (icmpBound_) return 0;
  const int started = StartWinsock();
  if (started < 0) return started;
  const IcmpProbe probe = Icmp().Probe(AF_INET);
  if (probe.kind == IcmpSocketKind::kNone) {
    int answer = -2;
    if (IsIcmpPermissionError(probe.error)) {
      errorLog_ += "Ping: Could not load ICMP\r\n";
      AppendPermissionHint();
      answer = -1;
    } else {
      errorLog_ += "Ping: Binding to ICMP failed\r\n";
      LogError(static_cast<uint32_t>(probe.error), "socket");
    }
    if (started == 1) StopWinsock();
    return answer;
  }
  icmpKind_ = probe.kind;
  icmpBound_ = true;
  return 2 * started + 1;
}

int NetFunctions::UnbindIcmp(bool stopWinsock) {
  if (!icmpBound_) return 0;
  icmpBound_ = false;
  icmpKind_ = IcmpSocketKind::kNone;
  if (stopWinsock) return 2 * StopWinsock() + 1;
  return 1;
}

uint16_t NetFunctions::Ping(const std::string& host, int timeoutMs, uint16_t* word, bool preferIPv6,
                            int attempts) {
  lastIPv4_ = 0;
  lastIPv6_.clear();
  lastEchoFailure_ = Status();
  lastResolveFailure_ = Status();
  int32_t counter = 0;
  int outcome = 0;
  if (preferIPv6) {
    outcome = PingIPv6(host, timeoutMs, &counter, attempts);
    if (outcome == -99) outcome = PingIPv4(host, timeoutMs, &counter, attempts);
  } else {
    outcome = PingIPv4(host, timeoutMs, &counter, attempts);
    if (outcome == -99) outcome = PingIPv6(host, timeoutMs, &counter, attempts);
  }
  // An IPv6 look-up that failed first never reached the IPv4 echo; the name
  // is unresolvable all the same (0 would read as "pinged over IPv6").
  if (!lastResolveFailure_.IsOk() && lastIPv4_ == 0) lastIPv4_ = kUnresolvedIPv4;
  uint16_t result = 0;
  SetPingAttempts(result, counter);
  if (outcome < 0) {
    SetPingOnline(result, false);
  } else {
    SetPingOnline(result, true);
    SetPingTime(result, outcome);
  }
  if (word != nullptr) *word = result;
  return result;
}

int NetFunctions::PingIPv4(const std::string& host, int timeoutMs, int32_t* attemptCounter, int attempts) {
  const int bound = BindIcmp();
  if (bound < 0) return bound;
  const bool boundHere = bound != 0;
  int outcome = -1;

  std::vector<InetAddress> answers;
  const int rc = Resolver().Resolve(host, answers);
  if (rc != 0) {
    errorLog_ += "ERROR - getaddrinfo. ";
    NoteResolveFailure(host, rc);
  } else if (answers.front().IsV6()) {
    // The binding made here stays until the object is destroyed.
    errorLog_ += "Resolved as a IPv6 address. ";
    return -99;
  }

  // 255.255.255.255 is never sent to: it counts as an unresolvable name, and
  // a broadcast echo would answer for some other machine.
  uint32_t address = kUnresolvedIPv4;
  if (rc == 0) address = answers.front().V4Word();
  lastIPv4_ = address;
  if (address != kUnresolvedIPv4) {
    int error = 0;
    auto channel = Icmp().Open(AF_INET, error);
    if (!channel) {
      LogError(static_cast<uint32_t>(error), "IcmpCreateFile");
      if (IsIcmpPermissionError(error)) AppendPermissionHint();
    } else {
      const std::vector<uint8_t> data(static_cast<size_t>(dataSize_ & 0xFFFF), 0x55);
      const InetAddress target = InetAddress::V4(address);
      const uint32_t timeout = timeoutMs < 0 ? 0u : static_cast<uint32_t>(timeoutMs);
      for (int i = 0; i < attempts; ++i) {
        const IcmpEchoReply reply = channel->Echo(target, data, timeToLive_ & 0xFF, timeout);
        if (attemptCounter != nullptr) ++*attemptCounter;
        NoteEchoFailure(host, target, reply);
        if (reply.status == IcmpEchoStatus::kTimedOut || reply.status == IcmpEchoStatus::kFailed) {
          LogError(static_cast<uint32_t>(reply.error), "ping");
        } else {
          if (reply.roundTripMs > static_cast<uint32_t>(kMaxRoundTrip)) LogError(reply.roundTripMs, "ping");
          if (reply.status == IcmpEchoStatus::kReply) {
            outcome = reply.roundTripMs > static_cast<uint32_t>(kMaxRoundTrip)
                          ? kMaxRoundTrip
                          : static_cast<int>(reply.roundTripMs);
            break;
          }
          errorLog_ += "Ping: Timeout (" + std::to_string(i) + ",#" + std::to_string(reply.error) + "), " +
                       host + "\r\n";
        }
        if (i + 1 < attempts) channel->PauseBeforeNext(*clock_, std::chrono::milliseconds(kIPv4AttemptPauseMs));
      }
    }
  }

  if (boundHere) UnbindIcmp(false);
  return outcome;
}

int NetFunctions::PingIPv6(const std::string& host, int timeoutMs, int32_t* attemptCounter, int attempts) {
  std::vector<InetAddress> answers;
  if (const int rc = Resolver().Resolve(host, answers); rc != 0) {
    errorLog_ += "ERROR - getaddrinfo. ";
    NoteResolveFailure(host, rc);
    return -4;
  }
  if (answers.front().IsV4()) {
    errorLog_ += "Resolved as a IPv4 address. ";
    return -99;
  }
  const InetAddress target = answers.front();
  int error = 0;
  auto channel = Icmp().Open(AF_INET6, error);
  if (!channel) {
    errorLog_ += "ERROR - IcmpCreateFile() failed. ";
    if (IsIcmpPermissionError(error)) {
      AppendPermissionHint();
    } else {
      LogError(static_cast<uint32_t>(error), "socket");
    }
    return -5;
  }
  lastIPv6_ = IPv6GroupsText(target);
  const uint32_t timeout = timeoutMs < 0 ? 0u : static_cast<uint32_t>(timeoutMs);
  for (int i = 0; i < attempts; ++i) {
    const IcmpEchoReply reply = channel->Echo(target, {}, 255, timeout);
    if (attemptCounter != nullptr) ++*attemptCounter;
    NoteEchoFailure(host, target, reply);
    // Only an echo reply counts: an error answer (unreachable, time
    // exceeded) comes from a router, not from the host.
    if (reply.status == IcmpEchoStatus::kReply) {
      return reply.roundTripMs > static_cast<uint32_t>(kMaxRoundTrip) ? kMaxRoundTrip
                                                                       : static_cast<int>(reply.roundTripMs);
    }
    errorLog_ += "ERROR - " + std::to_string(reply.error);
  }
  return -1;
}

void NetFunctions::NoteEchoFailure(const std::string& host, const InetAddress& target, const IcmpEchoReply& reply) {
  switch (reply.status) {
    case IcmpEchoStatus::kReply:
      lastEchoFailure_ = Status();
      return;
    case IcmpEchoStatus::kTimedOut:
      lastEchoFailure_ = Status(StatusCode::kTimedOut, host, "no echo answer from", reply.error)
                             .WithReason("nothing came back in time");
      return;
    case IcmpEchoStatus::kUnreachable: {
      const Status s = Status::FromErrno(reply.error, host, "no echo answer from");
      std::string reason = s.Reason();
      if (reply.from.family != AF_UNSPEC) reason += " (an error answer from " + reply.from.Text() + ")";
      lastEchoFailure_ = s.WithReason(reason);
      return;
    }
    case IcmpEchoStatus::kFailed: {
      const Status s = Status::FromErrno(reply.error, host, "this system refused to send an echo request to");
      std::string reason = s.Reason();
      if (reply.error == EINVAL) {
        if (const std::string hint = InvalidTargetHint(target); !hint.empty()) reason += ": " + hint;
      }
      lastEchoFailure_ = s.WithReason(reason);
      return;
    }
  }
}

void NetFunctions::NoteResolveFailure(const std::string& host, int code) {
  lastResolveFailure_ = ResolveFailure(host, code);
}

int NetFunctions::LogError(uint32_t code, const std::string& operation) {
  const uint32_t effective = code != 0 ? code : static_cast<uint32_t>(errno);
  if (effective == kExtendedNetworkError) {
    // There is no network provider to ask for its own text on this system.
    errorLog_ += "Error: " + operation + ": " + SystemTools::WindowsErrorText(code) + ", code: " +
                 std::to_string(code) + "\r\n";
    return static_cast<int>(kExtendedNetworkError);
  }
  errorLog_ += "Error: " + operation + " failed, code: " + std::to_string(code) + " [" +
               SystemTools::WindowsErrorText(code) + "]\r\n";
  return 2;
}

std::string NetFunctions::IPv6GroupsText(const InetAddress& address) {
  std::string text;
  for (int g = 0; g < 8; ++g) {
    char group[8];
    std::snprintf(group, sizeof group, "%x", address.bytes[2 * g] << 8 | address.bytes[2 * g + 1]);
    if (g != 0) text += ':';
    text += group;
  }
  return text;
}

}  // namespace qv
