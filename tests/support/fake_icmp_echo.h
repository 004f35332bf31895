// A scripted ICMP echo backend for tests: it answers each echo request with
// the next reply of its script (a time-out when the script is used up),
// records every request it was given and can refuse sockets like a process
// without permission. Header-only so that any test can use it. One thread.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "platform/icmp_echo.h"

namespace qv::test {

class FakeIcmpEcho : public IcmpEchoBackend {
 public:
  struct Request {
    InetAddress to;
    std::vector<uint8_t> data;
    int hopLimit = 0;
    uint32_t timeoutMs = 0;
    std::chrono::steady_clock::time_point at;
  };

  // What Probe and Open answer per family; kNone refuses with `refusal`.
  IcmpSocketKind kindV4 = IcmpSocketKind::kDatagram;
  IcmpSocketKind kindV6 = IcmpSocketKind::kDatagram;
  int refusal = EACCES;
  // When set, a scripted time-out really waits the request's time-out.
  bool waitOnTimeout = false;

  std::deque<IcmpEchoReply> script;
  std::vector<Request> requests;
  int channelsOpened = 0;

  void AddReply(uint32_t roundTripMs) {
    IcmpEchoReply r;
    r.status = IcmpEchoStatus::kReply;
    r.roundTripMs = roundTripMs;
    script.push_back(r);
  }
  void AddTimeout() {
    IcmpEchoReply r;
    r.status = IcmpEchoStatus::kTimedOut;
    r.error = kIcmpTimeoutError;
    script.push_back(r);
  }
  void AddUnreachable(int error = EHOSTUNREACH) {
    IcmpEchoReply r;
    r.status = IcmpEchoStatus::kUnreachable;
    r.error = error;
    r.icmpType = 3;
    r.icmpCode = 1;
    script.push_back(r);
  }

  IcmpProbe Probe(int family) override {
    IcmpProbe p;
    p.kind = family == AF_INET ? kindV4 : kindV6;
    if (p.kind == IcmpSocketKind::kNone) p.error = refusal;
    return p;
  }

  std::unique_ptr<IcmpEchoChannel> Open(int family, int& error) override {
    const IcmpProbe p = Probe(family);
    error = p.error;
    if (p.kind == IcmpSocketKind::kNone) return nullptr;
    ++channelsOpened;
    return std::make_unique<Channel>(*this, p.kind);
  }

 private:
  class Channel : public IcmpEchoChannel {
   public:
    Channel(FakeIcmpEcho& owner, IcmpSocketKind kind) : owner_(owner), kind_(kind) {}
    IcmpSocketKind Kind() const override { return kind_; }
    IcmpEchoReply Echo(const InetAddress& to, std::span<const uint8_t> data, int hopLimit,
                       uint32_t timeoutMs) override {
      owner_.requests.push_back({to, {data.begin(), data.end()}, hopLimit, timeoutMs,
                                 std::chrono::steady_clock::now()});
      IcmpEchoReply r;
      r.status = IcmpEchoStatus::kTimedOut;
      r.error = kIcmpTimeoutError;
      if (!owner_.script.empty()) {
        r = owner_.script.front();
        owner_.script.pop_front();
      }
      if (r.status == IcmpEchoStatus::kTimedOut && owner_.waitOnTimeout) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      }
      if (r.status != IcmpEchoStatus::kTimedOut) r.from = to;
      return r;
    }

   private:
    FakeIcmpEcho& owner_;
    IcmpSocketKind kind_;
  };
};

}  // namespace qv::test
